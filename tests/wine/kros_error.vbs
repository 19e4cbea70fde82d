' A late-bound client creates the root through its ProgID and reads Kros before any instrument
' is configured: the call must fail with the server's own error, number, source and text intact.
Option Explicit

Dim failures
failures = 0

Sub Check(what, actual, expected)
    If actual <> expected Then
        WScript.Echo "FAIL " & what & ": got [" & Shown(actual) & "], expected [" & Shown(expected) & "]"
        failures = failures + 1
    End If
End Sub

' Control characters made visible, so a wrong line break shows in the log.
Function Shown(value)
    Shown = Replace(Replace(CStr(value), vbCr, "\r"), vbLf, "\n")
End Function

Const kCannotExecuteNow = &H80040191
Dim expectedDescription
expectedDescription = "SDK Command Error" & vbLf & "--cannot execute now" & vbLf & "--check context"

Dim tintra
On Error Resume Next
Set tintra = CreateObject("TintraSrvr.Tintra")
If Err.Number <> 0 Then
    WScript.Echo "FAIL CreateObject(""TintraSrvr.Tintra""): " & Hex(Err.Number) & " " & Err.Description
    WScript.Quit 1
End If
On Error GoTo 0
Check "TypeName of the root", TypeName(tintra), "ITintra"

' The property read in the type library's spelling, then in other cases: late-bound names are
' looked up without regard to case.
Dim spelling, kros, number, source, description
For Each spelling In Array("Kros", "kros", "KROS")
    Err.Clear
    On Error Resume Next
    Select Case spelling
        Case "Kros": Set kros = tintra.Kros
        Case "kros": Set kros = tintra.kros
        Case "KROS": Set kros = tintra.KROS
    End Select
    number = Err.Number
    source = Err.Source
    description = Err.Description
    On Error GoTo 0
    Check spelling & ": Err.Number", number, kCannotExecuteNow
    Check spelling & ": Err.Number (decimal)", number, -2147221103
    Check spelling & ": Err.Source", source, "TintraSrvr.Tintra.1"
    Check spelling & ": Err.Description", description, expectedDescription
Next

' A name the root does not have is the script engine's own error, not the server's.
Err.Clear
On Error Resume Next
Dim missing
missing = tintra.NoSuchMember
number = Err.Number
On Error GoTo 0
Check "unknown member: Err.Number", number, 438

Set tintra = Nothing
If failures > 0 Then
    WScript.Echo failures & " check(s) failed"
    WScript.Quit 1
End If
WScript.Echo "PASS"
WScript.Quit 0
