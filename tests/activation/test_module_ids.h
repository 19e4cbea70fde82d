// The identities the activation test module registers, shared by the module and the tests.
#pragma once

#include <windows.h>

// Served by the module's DllGetClassObject.
inline constexpr CLSID kTestClassId = {0x6B1C7E10, 0x2F4A, 0x4C3D, {0x9A, 0x51, 0x0E, 0x7D, 0x44, 0x12, 0xA0, 0x01}};
// Registered to the module as well, but the module serves no such class.
inline constexpr CLSID kUnservedClassId = {0x6B1C7E10, 0x2F4A, 0x4C3D, {0x9A, 0x51, 0x0E, 0x7D, 0x44, 0x12, 0xA0, 0x02}};

inline constexpr const OLECHAR *kTestProgId = OLESTR("TintraTest.Activation.1");
inline constexpr const OLECHAR *kTestIndependentProgId = OLESTR("TintraTest.Activation");
inline constexpr const OLECHAR *kTestClassKey = OLESTR("CLSID\\{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A001}");
inline constexpr const OLECHAR *kUnservedClassKey = OLESTR("CLSID\\{6B1C7E10-2F4A-4C3D-9A51-0E7D4412A002}");

// The module appends "attach" / "detach" lines to the file this variable names, and refuses
// to attach while ACTIVATION_TEST_REFUSE_ATTACH is set.
inline constexpr const char *kModuleLogVariable = "ACTIVATION_TEST_LOG";
inline constexpr const char *kRefuseAttachVariable = "ACTIVATION_TEST_REFUSE_ATTACH";
