' A late-bound client measures and prints the x, y and Lv of probe 1. kro-sim shows a D65 white
' of 100 cd/m2. Argument "com5": instrument 1 configured on COM5 with the default baud rate,
' measured on the instrument. Argument "usb": connected automatically (instrument 1, probe 1,
' USB unit 0), measured on the instrument and then through the collection's two halves.
Option Explicit

Dim failures
failures = 0

Sub Check(what, actual, expected)
    If actual <> expected Then
        WScript.Echo "FAIL " & what & ": got [" & actual & "], expected [" & expected & "]"
        failures = failures + 1
    End If
End Sub

Sub Near(what, actual, expected, tolerance)
    If Abs(actual - expected) > tolerance Then
        WScript.Echo "FAIL " & what & ": got " & actual & ", expected " & expected
        failures = failures + 1
    End If
End Sub

Sub ShowAndCheck(when, probe)
    WScript.Echo when & ": x " & probe.sx & ", y " & probe.sy & ", Lv " & probe.Lv
    Near when & " x", probe.sx, 0.3127, 0.0005
    Near when & " y", probe.sy, 0.3290, 0.0005
    Near when & " Lv", probe.Lv, 100, 0.5
End Sub

Dim tintra, kro, probe, kros, number
Set tintra = CreateObject("TintraSrvr.Tintra")
Select Case WScript.Arguments(0)
    Case "com5"
        tintra.SetConfiguration 1, "1", 5
        Set kro = tintra.Kros(1)
        Check "PortID", kro.PortID, "COM5"
        Set probe = kro.Probes("P1")
    Case "usb"
        tintra.AutoConnect
        Set kro = tintra.SingleKro
        Check "PortID", kro.PortID, "USB"
        Set probe = kro.SingleProbe
End Select

kro.Measure
ShowAndCheck "Measure", probe

Set kros = tintra.Kros
kros.SendMsr
kros.ReceiveMsr
ShowAndCheck "SendMsr, ReceiveMsr", probe

' Nothing is pending any more: the server's own error, number and text intact.
On Error Resume Next
kros.ReceiveMsr
number = Err.Number
On Error GoTo 0
Check "ReceiveMsr again", Hex(number), "80040191"

Set probe = Nothing
Set kros = Nothing
Set kro = Nothing
Set tintra = Nothing
If failures > 0 Then
    WScript.Echo failures & " check(s) failed"
    WScript.Quit 1
End If
WScript.Echo "PASS"
WScript.Quit 0
