// Loading a type library from a module file, and registering it: LoadTypeLibEx, LoadRegTypeLib,
// RegisterTypeLib, UnRegisterTypeLib over the platform registry.
#include "sample_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace late_binding_test {
namespace {

OleString Wide(const std::string &s) { return OleString(s.begin(), s.end()); }

const std::string kModule = SAMPLE_MODULE_PATH;
const std::string kNoTypeLibModule = PLATFORM_LIBRARY_PATH;

TEST(TypeLibLoad, LoadsTheLibraryAModuleCarries) {
  ITypeLib *lib = nullptr;
  ASSERT_EQ(LoadTypeLibEx(Wide(kModule).c_str(), REGKIND_NONE, &lib), S_OK);
  TLIBATTR *attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_LATEBINDINGSAMPLELib);
  EXPECT_EQ(attr->wLibFlags & LIBFLAG_FHASDISKIMAGE, LIBFLAG_FHASDISKIMAGE);
  lib->ReleaseTLibAttr(attr);
  ITypeInfo *info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_ISample, &info), S_OK);
  // The type information keeps the module loaded after the library is released.
  lib->Release();
  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(5, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(doc), OLESTR("Fail with error information"));
  SysFreeString(doc);
  SampleObject *object = SampleObject::Create(true, 11);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(DispInvoke(static_cast<ISample *>(object), info, 1, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                       nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, 11);
  object->Release();
  info->Release();
}

TEST(TypeLibLoad, FilesWithoutATypeLibraryAreRefused) {
  char text_file[] = "/tmp/typelib_load_textXXXXXX";
  int fd = mkstemp(text_file);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "not a module\n", 13), 13);
  close(fd);
  const struct {
    std::string path;
    HRESULT hr;
  } cases[] = {
      {"/nonexistent/dir/module.so", TYPE_E_CANTLOADLIBRARY},
      {text_file, TYPE_E_CANTLOADLIBRARY},
      {kNoTypeLibModule, TYPE_E_CANTLOADLIBRARY},
  };
  for (const auto &c : cases) {
    ITypeLib *lib = reinterpret_cast<ITypeLib *>(0x1);
    EXPECT_EQ(LoadTypeLibEx(Wide(c.path).c_str(), REGKIND_NONE, &lib), c.hr) << c.path;
    EXPECT_EQ(lib, nullptr) << c.path;
  }
  unlink(text_file);
  ITypeLib *lib = nullptr;
  EXPECT_EQ(LoadTypeLib(nullptr, &lib), E_INVALIDARG);
  EXPECT_EQ(LoadTypeLib(OLESTR(""), &lib), E_INVALIDARG);
  EXPECT_EQ(LoadTypeLib(Wide(kModule).c_str(), nullptr), E_INVALIDARG);
  EXPECT_EQ(LoadTypeLibEx(Wide(kModule).c_str(), static_cast<REGKIND>(7), &lib), E_INVALIDARG);
}

// Registration works on a registry file of its own.
class TypeLibRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/typelib_registryXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    const char *old = std::getenv("TINTRA_REGISTRY");
    if (old) saved_ = old;
    setenv("TINTRA_REGISTRY", (dir_ + "/registry").c_str(), 1);
    ASSERT_EQ(LoadTypeLibEx(Wide(kModule).c_str(), REGKIND_NONE, &lib_), S_OK);
  }
  void TearDown() override {
    if (lib_) lib_->Release();
    if (saved_)
      setenv("TINTRA_REGISTRY", saved_->c_str(), 1);
    else
      unsetenv("TINTRA_REGISTRY");
    std::remove((dir_ + "/registry").c_str());
    rmdir(dir_.c_str());
  }

  static std::optional<OleString> Value(const OleString &key, const OLECHAR *name = nullptr) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
    OLECHAR buf[512] = {};
    DWORD size = sizeof buf - sizeof(OLECHAR);
    DWORD type = 0;
    LSTATUS st = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    RegCloseKey(h);
    if (st != ERROR_SUCCESS) return std::nullopt;
    return OleString(buf);
  }

  static OleString Guid(REFGUID g) {
    OLECHAR buf[CHARS_IN_GUID];
    StringFromGUID2(g, buf, CHARS_IN_GUID);
    return buf;
  }

  std::string dir_;
  std::optional<std::string> saved_;
  ITypeLib *lib_ = nullptr;
};

TEST_F(TypeLibRegistration, RegisterWritesTheSystemLayout) {
  OleString path = Wide(kModule);
  OLECHAR help_dir[] = OLESTR("/help/dir");
  ASSERT_EQ(RegisterTypeLib(lib_, path.data(), help_dir), S_OK);
  const OleString lib_key = OLESTR("TypeLib\\") + Guid(LIBID_LATEBINDINGSAMPLELib) + OLESTR("\\1.1");
  EXPECT_EQ(Value(lib_key), OleString(OLESTR("LateBindingSample 1.1 Type Library")));
  EXPECT_EQ(Value(lib_key + OLESTR("\\409\\win64")), path);
  EXPECT_EQ(Value(lib_key + OLESTR("\\FLAGS")), OleString(OLESTR("8")));  // as the library reports them
  EXPECT_EQ(Value(lib_key + OLESTR("\\HELPDIR")), OleString(OLESTR("/help/dir")));
  const OleString dual = OLESTR("Interface\\") + Guid(IID_ISample);
  EXPECT_EQ(Value(dual), OleString(OLESTR("ISample")));
  EXPECT_EQ(Value(dual + OLESTR("\\ProxyStubClsid32")), OleString(OLESTR("{00020424-0000-0000-C000-000000000046}")));
  EXPECT_EQ(Value(dual + OLESTR("\\TypeLib")), Guid(LIBID_LATEBINDINGSAMPLELib));
  EXPECT_EQ(Value(dual + OLESTR("\\TypeLib"), OLESTR("Version")), OleString(OLESTR("1.1")));
  const OleString events = OLESTR("Interface\\") + Guid(DIID__ISampleEvents);
  EXPECT_EQ(Value(events + OLESTR("\\ProxyStubClsid32")), OleString(OLESTR("{00020420-0000-0000-C000-000000000046}")));
  // Coclasses are registered by their server, not by the type library.
  EXPECT_FALSE(Value(OLESTR("Interface\\") + Guid(CLSID_Sample)));
}

TEST_F(TypeLibRegistration, RegisteredLibraryLoadsByItsIdAndVersion) {
  OleString path = Wide(kModule);
  ASSERT_EQ(RegisterTypeLib(lib_, path.data(), nullptr), S_OK);
  const OleString folder = path.substr(0, path.rfind(u'/'));
  EXPECT_EQ(Value(OLESTR("TypeLib\\") + Guid(LIBID_LATEBINDINGSAMPLELib) + OLESTR("\\1.1\\HELPDIR")), folder);
  const struct {
    WORD major, minor;
    LCID lcid;
    HRESULT hr;
  } cases[] = {
      {1, 1, 1033, S_OK},
      {1, 0, 1033, S_OK},                     // a higher minor version serves
      {1, 1, 0, TYPE_E_LIBNOTREGISTERED},     // registered for its own locale only
      {1, 1, 0x0809, TYPE_E_LIBNOTREGISTERED},
      {1, 2, 1033, TYPE_E_LIBNOTREGISTERED},
      {2, 1, 1033, TYPE_E_LIBNOTREGISTERED},
      {0, 1, 1033, TYPE_E_LIBNOTREGISTERED},
  };
  for (const auto &c : cases) {
    ITypeLib *lib = reinterpret_cast<ITypeLib *>(0x1);
    EXPECT_EQ(LoadRegTypeLib(LIBID_LATEBINDINGSAMPLELib, c.major, c.minor, c.lcid, &lib), c.hr)
        << c.major << "." << c.minor;
    if (SUCCEEDED(c.hr)) {
      ASSERT_NE(lib, nullptr);
      lib->Release();
    } else {
      EXPECT_EQ(lib, nullptr);
    }
  }
  ITypeLib *lib = nullptr;
  EXPECT_EQ(LoadRegTypeLib(GUID_NULL, 1, 1, 0, &lib), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(TypeLibRegistration, UnregisterRemovesWhatRegisterWrote) {
  OleString path = Wide(kModule);
  ASSERT_EQ(RegisterTypeLib(lib_, path.data(), nullptr), S_OK);
  // An interface key that another library has taken over is left alone.
  const OleString events_typelib = OLESTR("Interface\\") + Guid(DIID__ISampleEvents) + OLESTR("\\TypeLib");
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, events_typelib.c_str(), 0, KEY_WRITE, &h), ERROR_SUCCESS);
  const OleString other = Guid(CLSID_Sample);
  ASSERT_EQ(RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(other.c_str()),
                           static_cast<DWORD>((other.size() + 1) * sizeof(OLECHAR))),
            ERROR_SUCCESS);
  RegCloseKey(h);

  ASSERT_EQ(UnRegisterTypeLib(LIBID_LATEBINDINGSAMPLELib, 1, 1, 1033, SYS_WIN64), S_OK);
  EXPECT_FALSE(Value(OLESTR("TypeLib\\") + Guid(LIBID_LATEBINDINGSAMPLELib)));
  EXPECT_FALSE(Value(OLESTR("Interface\\") + Guid(IID_ISample)));
  EXPECT_EQ(Value(events_typelib), other);
  ITypeLib *lib = nullptr;
  EXPECT_EQ(LoadRegTypeLib(LIBID_LATEBINDINGSAMPLELib, 1, 1, 1033, &lib), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(UnRegisterTypeLib(LIBID_LATEBINDINGSAMPLELib, 1, 1, 1033, SYS_WIN64), E_INVALIDARG);
}

TEST_F(TypeLibRegistration, RegisterRefusesNullArguments) {
  OLECHAR path[] = OLESTR("/x");
  OLECHAR empty[] = OLESTR("");
  EXPECT_EQ(RegisterTypeLib(nullptr, path, nullptr), E_INVALIDARG);
  EXPECT_EQ(RegisterTypeLib(lib_, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(RegisterTypeLib(lib_, empty, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace late_binding_test
