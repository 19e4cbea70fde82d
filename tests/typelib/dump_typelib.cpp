// Prints what a type library says about every type and member, as normalised text, so that the
// Linux type information and the Windows build's compiled type library can be compared line by
// line. The same source builds against the platform layer and against the system's oleaut32.
//
// usage: dump_typelib MODULE_OR_TLB [OUTPUT_FILE]
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef std::basic_string<OLECHAR> OleString;

// Writes text as UTF-8 with everything outside printable ASCII escaped, so that the two dumps
// compare as plain bytes whatever the help strings hold.
std::string Escape(const OLECHAR *text) {
  std::string out;
  // A null text has no quotes, so the dump tells an absent string, <null>, from an empty one, "".
  if (text == nullptr) return "<null>";
  out += '"';
  for (const OLECHAR *p = text; *p; ++p) {
    // The cast keeps the code unit between 0 and 0xFFFF even where OLECHAR is signed, so the
    // escape below always has four digits. A character outside the basic plane comes out as two
    // escapes, one for each surrogate.
    unsigned c = static_cast<unsigned short>(*p);
    char buf[16];
    // The backslash is escaped as well, so a backslash followed by n in the text gives \\n and
    // cannot be mistaken for a newline, which gives \n.
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

std::string GuidText(const GUID &g) {
  char buf[64];
  // Data1 is widened to unsigned long to match %lX whatever integer type the headers give it. The
  // text takes 38 characters and a terminator, which fits the buffer.
  std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::string Hex(unsigned long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lX", v);
  return buf;
}

// Values are converted to long first, so a negative member id keeps its sign: -4 prints as -4, not
// as a large unsigned number.
std::string Dec(long v) { return std::to_string(v); }

const char *TypeKindName(TYPEKIND k) {
  switch (k) {
    case TKIND_ENUM: return "enum";
    case TKIND_RECORD: return "record";
    case TKIND_MODULE: return "module";
    case TKIND_INTERFACE: return "interface";
    case TKIND_DISPATCH: return "dispatch";
    case TKIND_COCLASS: return "coclass";
    case TKIND_ALIAS: return "alias";
    case TKIND_UNION: return "union";
    default: return "?";
  }
}

const char *InvokeKindName(INVOKEKIND k) {
  switch (k) {
    case INVOKE_FUNC: return "func";
    case INVOKE_PROPERTYGET: return "propget";
    case INVOKE_PROPERTYPUT: return "propput";
    case INVOKE_PROPERTYPUTREF: return "propputref";
    default: return "?";
  }
}

const char *FuncKindName(FUNCKIND k) {
  switch (k) {
    case FUNC_VIRTUAL: return "virtual";
    case FUNC_PUREVIRTUAL: return "purevirtual";
    case FUNC_NONVIRTUAL: return "nonvirtual";
    case FUNC_STATIC: return "static";
    case FUNC_DISPATCH: return "dispatch";
    default: return "?";
  }
}

// MEMBERID_NIL asks for the documentation of the type itself, not of a member. SysFreeString
// ignores null, so one call serves both the success and the failure path.
std::string NameOf(ITypeInfo *info) {
  BSTR name = nullptr;
  std::string out = "<unnamed>";
  if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) && name) out = Escape(name);
  SysFreeString(name);
  return out;
}

// An HREFTYPE has meaning only for the type information that handed it out, so `owner` must be
// that object. Only the name is fetched, which keeps types that refer to each other from recursing
// endlessly.
std::string RefName(ITypeInfo *owner, HREFTYPE href) {
  ITypeInfo *ref = nullptr;
  if (FAILED(owner->GetRefTypeInfo(href, &ref)) || !ref) return "<unresolved>";
  std::string out = NameOf(ref);
  ref->Release();
  return out;
}

// Follows pointers recursively: an out parameter of type BSTR* gives PTR(BSTR). lptdesc and
// hreftype share a union, so vt must be looked at before either is read. Types without a case
// print as their number, for example VT_UI1 as VT17.
std::string TypeText(ITypeInfo *owner, const TYPEDESC &t) {
  switch (t.vt) {
    case VT_PTR: return "PTR(" + (t.lptdesc ? TypeText(owner, *t.lptdesc) : std::string("<null>")) + ")";
    case VT_USERDEFINED: return "USERDEFINED(" + RefName(owner, t.hreftype) + ")";
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_R4: return "R4";
    case VT_R8: return "R8";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "DISPATCH";
    case VT_ERROR: return "ERROR";
    case VT_BOOL: return "BOOL";
    case VT_VARIANT: return "VARIANT";
    case VT_UNKNOWN: return "UNKNOWN";
    case VT_VOID: return "VOID";
    case VT_HRESULT: return "HRESULT";
    case VT_INT: return "INT";
    case VT_UINT: return "UINT";
    default: return "VT" + Dec(t.vt);
  }
}

// Nine digits for a float and seventeen for a double are enough to tell any two finite values
// apart, so a rounding difference between the dumps stays visible. VARIANT_TRUE prints as BOOL:-1.
// Types without a case give only their number, not their value.
std::string ValueText(const VARIANT &v) {
  char buf[64];
  switch (v.vt) {
    case VT_I2: return "I2:" + Dec(v.iVal);
    case VT_I4: return "I4:" + Dec(v.lVal);
    case VT_BOOL: return "BOOL:" + Dec(v.boolVal);
    case VT_R4: std::snprintf(buf, sizeof buf, "R4:%.9g", static_cast<double>(v.fltVal)); return buf;
    case VT_R8: std::snprintf(buf, sizeof buf, "R8:%.17g", v.dblVal); return buf;
    case VT_BSTR: return "BSTR:" + Escape(v.bstrVal);
    default: return "VT" + Dec(v.vt);
  }
}

// Walks the library from the top: Library calls Type for each type that loads, and Type calls Func
// for each function. Whatever the library hands out is released in the method that asked for it.
class Dumper {
 public:
  explicit Dumper(FILE *out) : out_(out) {}

  void Line(int indent, const std::string &text) {
    // The empty string is padded to the width given, so indent 2 writes four spaces and indent 0
    // writes none.
    std::fprintf(out_, "%*s%s\n", indent * 2, "", text.c_str());
  }

  void Library(ITypeLib *lib) {
    BSTR name = nullptr, doc = nullptr;
    // Index -1 stands for the library itself. The strings start as null, so a call that fails
    // shows as <null> in the line below.
    lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    Line(0, "library " + Escape(name) + " help=" + Escape(doc));
    SysFreeString(name);
    SysFreeString(doc);
    TLIBATTR *attr = nullptr;
    if (SUCCEEDED(lib->GetLibAttr(&attr))) {
      Line(1, "guid=" + GuidText(attr->guid) + " lcid=" + Dec(attr->lcid) + " version=" + Dec(attr->wMajorVerNum) +
                  "." + Dec(attr->wMinorVerNum) + " flags=" + Hex(attr->wLibFlags));
      lib->ReleaseTLibAttr(attr);
    }
    UINT count = lib->GetTypeInfoCount();
    Line(1, "types=" + Dec(count));
    for (UINT i = 0; i < count; ++i) {
      ITypeInfo *info = nullptr;
      // TKIND_MAX has no case in TypeKindName, so a kind that cannot be read prints as "?".
      TYPEKIND kind = TKIND_MAX;
      lib->GetTypeInfoType(i, &kind);
      // A type that fails to load still gets a line with its index, and the walk goes on, so the
      // rest of the two dumps can be compared.
      if (FAILED(lib->GetTypeInfo(i, &info)) || !info) {
        Line(1, "type " + Dec(i) + " <cannot load>");
        continue;
      }
      BSTR tname = nullptr, tdoc = nullptr;
      lib->GetDocumentation(static_cast<INT>(i), &tname, &tdoc, nullptr, nullptr);
      // This line holds what the library says about the type; the "view" line from Type holds what
      // the type information says about itself. Printing both shows where the two disagree.
      Line(1, std::string("type ") + Dec(i) + " " + TypeKindName(kind) + " " + Escape(tname) + " help=" + Escape(tdoc));
      SysFreeString(tname);
      SysFreeString(tdoc);
      Type(info, 2);
      info->Release();
    }
  }

 private:
  void Type(ITypeInfo *info, int indent) {
    TYPEATTR *attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) {
      Line(indent, "<no type attributes>");
      return;
    }
    BSTR name = nullptr, doc = nullptr;
    info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr);
    Line(indent, std::string("view ") + TypeKindName(attr->typekind) + " " + Escape(name) + " help=" + Escape(doc) +
                     " guid=" + GuidText(attr->guid) + " flags=" + Hex(attr->wTypeFlags) + " version=" +
                     Dec(attr->wMajorVerNum) + "." + Dec(attr->wMinorVerNum));
    SysFreeString(name);
    SysFreeString(doc);
    // The table size is in bytes and depends on the pointer size. Divided, it counts slots: 56
    // bytes in a 64-bit build and 28 in a 32-bit one both give 7.
    Line(indent + 1, "funcs=" + Dec(attr->cFuncs) + " vars=" + Dec(attr->cVars) + " impltypes=" +
                         Dec(attr->cImplTypes) + " vft=" + Dec(attr->cbSizeVft / sizeof(void *)));
    for (UINT j = 0; j < attr->cImplTypes; ++j) {
      HREFTYPE href = 0;
      // Stays 0 if the flags cannot be read, so the line then shows flags=0x0.
      INT flags = 0;
      info->GetImplTypeFlags(j, &flags);
      if (FAILED(info->GetRefTypeOfImplType(j, &href))) {
        Line(indent + 1, "implements <none>");
        continue;
      }
      Line(indent + 1, "implements " + RefName(info, href) + " flags=" + Hex(flags));
    }
    for (UINT k = 0; k < attr->cFuncs; ++k) Func(info, k, indent + 1);
    // Worked out before ReleaseTypeAttr, because `attr` must not be read after that call.
    bool dual_dispatch = attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL);
    info->ReleaseTypeAttr(attr);
    if (dual_dispatch) {
      // A dual interface shows its dispatch view first; the vtable view is one step further.
      HREFTYPE href = 0;
      ITypeInfo *vtable = nullptr;
      // Index -1 asks a dual interface for its other half. That view has the kind TKIND_INTERFACE,
      // so the nested Type call finds dual_dispatch false and the recursion ends after one step.
      if (SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &href)) &&
          SUCCEEDED(info->GetRefTypeInfo(href, &vtable)) && vtable) {
        Type(vtable, indent + 1);
        vtable->Release();
      } else {
        Line(indent + 1, "<no vtable view>");
      }
    }
  }

  void Func(ITypeInfo *info, UINT index, int indent) {
    FUNCDESC *f = nullptr;
    if (FAILED(info->GetFuncDesc(index, &f))) {
      Line(indent, "func " + Dec(index) + " <cannot load>");
      return;
    }
    // GetNames puts the member's own name first, so parameter p has its name at p + 1 and the
    // array needs one entry more than there are parameters.
    std::vector<BSTR> names(static_cast<size_t>(f->cParams) + 1, nullptr);
    UINT got = 0;
    info->GetNames(f->memid, names.data(), static_cast<UINT>(names.size()), &got);
    BSTR doc = nullptr;
    info->GetDocumentation(f->memid, nullptr, &doc, nullptr, nullptr);
    // oVft is a signed byte offset; casting sizeof to long keeps the division signed. Offset 24
    // with 8-byte pointers and offset 12 with 4-byte pointers both give slot 3.
    Line(indent, "func " + Dec(index) + " " + (got ? Escape(names[0]) : std::string("<unnamed>")) +
                     " memid=" + Dec(f->memid) + " invkind=" + InvokeKindName(f->invkind) +
                     " funckind=" + FuncKindName(f->funckind) + " callconv=" + Dec(f->callconv) +
                     " params=" + Dec(f->cParams) + " optional=" + Dec(f->cParamsOpt) +
                     " slot=" + Dec(f->oVft / static_cast<long>(sizeof(void *))) + " flags=" + Hex(f->wFuncFlags) +
                     " returns=" + TypeText(info, f->elemdescFunc.tdesc));
    Line(indent + 1, "help=" + Escape(doc));
    SysFreeString(doc);
    for (SHORT p = 0; p < f->cParams; ++p) {
      const ELEMDESC &e = f->lprgelemdescParam[p];
      // GetNames may return fewer names than asked for. The value of a property put has none: with
      // one parameter `got` is 1, the test 0 + 1 < 1 fails and the parameter prints as <unnamed>.
      std::string text = "param " + Dec(p) + " " +
                         (static_cast<UINT>(p) + 1 < got ? Escape(names[p + 1]) : std::string("<unnamed>")) +
                         " type=" + TypeText(info, e.tdesc) + " flags=" + Hex(e.paramdesc.wParamFlags);
      // pparamdescex has meaning only when the default flag is set, so the flag is tested before
      // the pointer.
      if ((e.paramdesc.wParamFlags & PARAMFLAG_FHASDEFAULT) && e.paramdesc.pparamdescex)
        text += " default=" + ValueText(e.paramdesc.pparamdescex->varDefaultValue);
      Line(indent + 1, text);
    }
    // The names belong to the caller; entries that were not filled are still null and are ignored.
    // The description goes back last, since the parameter loop reads from its memory.
    for (BSTR &n : names) SysFreeString(n);
    info->ReleaseFuncDesc(f);
  }

  // Borrowed: main opens the file and closes it.
  FILE *out_;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: dump_typelib MODULE_OR_TLB [OUTPUT_FILE]\n");
    return 2;
  }
  // With length -1 the count includes the terminator, so `path` can be passed on as a C string.
  int len = MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, nullptr, 0);
  if (len <= 0) {
    std::fprintf(stderr, "dump_typelib: the path is not valid UTF-8\n");
    return 2;
  }
  std::vector<OLECHAR> path(static_cast<size_t>(len));
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, reinterpret_cast<LPWSTR>(path.data()), len);

  ITypeLib *lib = nullptr;
  // REGKIND_NONE loads the library without registering it, so a dump leaves the registry as it
  // was.
  HRESULT hr = LoadTypeLibEx(path.data(), REGKIND_NONE, &lib);
  if (FAILED(hr) || !lib) {
    std::fprintf(stderr, "dump_typelib: cannot load the type library of %s (0x%08lX)\n", argv[1],
                 static_cast<unsigned long>(static_cast<ULONG>(hr)));
    return 1;
  }
  FILE *out = stdout;
  if (argc == 3) {
    // Binary mode keeps the Windows runtime from writing \r\n, which would make the lines differ
    // between the platforms. The file is opened after the library has loaded, so a failed load
    // does not empty an earlier dump.
    out = std::fopen(argv[2], "wb");
    if (!out) {
      std::fprintf(stderr, "dump_typelib: cannot write %s\n", argv[2]);
      lib->Release();
      return 1;
    }
  }
  Dumper(out).Library(lib);
  lib->Release();
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (out != stdout && std::fclose(out) != 0) {
    std::fprintf(stderr, "dump_typelib: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
