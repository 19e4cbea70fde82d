' What regsvr32 wrote for the module: both ProgIDs lead to one class, whose key names the module,
' the apartment threading model and the type library, which is registered with its help string,
' its 64-bit path and the module's folder as help folder. Also the module's file version.
Option Explicit

Dim failures, shell
failures = 0
Set shell = CreateObject("WScript.Shell")

Sub Check(what, actual, expected)
    If actual <> expected Then
        WScript.Echo "FAIL " & what & ": got [" & actual & "], expected [" & expected & "]"
        failures = failures + 1
    End If
End Sub

' A missing value reads as "<missing>", so a check against it fails with a readable message.
Function ReadValue(path)
    On Error Resume Next
    ReadValue = shell.RegRead(path)
    If Err.Number <> 0 Then ReadValue = "<missing>"
    On Error GoTo 0
End Function

Const kModulePath = "C:\TintraSrvr\TintraSrvr.dll"
Const kModuleFolder = "C:\TintraSrvr"

Dim clsid
clsid = ReadValue("HKCR\TintraSrvr.Tintra.1\CLSID\")
If Left(clsid, 1) <> "{" Or Len(clsid) <> 38 Then
    WScript.Echo "FAIL HKCR\TintraSrvr.Tintra.1\CLSID: [" & clsid & "] is not a CLSID"
    WScript.Quit 1
End If

Check "TintraSrvr.Tintra.1", ReadValue("HKCR\TintraSrvr.Tintra.1\"), "Tintra Class"
Check "TintraSrvr.Tintra", ReadValue("HKCR\TintraSrvr.Tintra\"), "Tintra Class"
Check "TintraSrvr.Tintra\CLSID", UCase(ReadValue("HKCR\TintraSrvr.Tintra\CLSID\")), UCase(clsid)
Check "TintraSrvr.Tintra\CurVer", ReadValue("HKCR\TintraSrvr.Tintra\CurVer\"), "TintraSrvr.Tintra.1"

Dim classKey
classKey = "HKCR\CLSID\" & clsid & "\"
Check "class key", ReadValue(classKey), "Tintra Class"
Check "ProgID", ReadValue(classKey & "ProgID\"), "TintraSrvr.Tintra.1"
Check "VersionIndependentProgID", ReadValue(classKey & "VersionIndependentProgID\"), "TintraSrvr.Tintra"
' (The empty Programmable key is checked by unregister.test.sh: RegRead cannot tell a key without
' a default value from a missing one.)
Check "InprocServer32", UCase(ReadValue(classKey & "InprocServer32\")), UCase(kModulePath)
Check "ThreadingModel", ReadValue(classKey & "InprocServer32\ThreadingModel"), "Apartment"

Dim libid, libKey, helpFolder
libid = ReadValue(classKey & "TypeLib\")
libKey = "HKCR\TypeLib\" & libid & "\1.1\"
Check "type library help string", ReadValue(libKey), "TintraSrvr 1.1 Type Library"
' The locale subkey is the library's locale, 1033, in hex.
Check "type library path (409\win64)", UCase(ReadValue(libKey & "409\win64\")), UCase(kModulePath)
helpFolder = ReadValue(libKey & "HELPDIR\")
If Right(helpFolder, 1) = "\" Then helpFolder = Left(helpFolder, Len(helpFolder) - 1)
Check "type library HELPDIR", UCase(helpFolder), UCase(kModuleFolder)

' The module's version resource carries the project's version.
Check "file version", CreateObject("Scripting.FileSystemObject").GetFileVersion(kModulePath), "1.1.0.0"

If failures > 0 Then
    WScript.Echo failures & " check(s) failed"
    WScript.Quit 1
End If
WScript.Echo "PASS"
WScript.Quit 0
