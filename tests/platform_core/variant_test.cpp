/*
 * Checks how VARIANTs are initialised, cleared, copied and resolved from references, by return
 * code, type tag and ownership. Object ownership is read from the count of a ValueObject on the
 * stack, which starts at one and must be back there once the variants let go. Text ownership shows
 * in whether two BSTR pointers differ. Refused calls must leave the tag, and a copy's destination,
 * as they were.
 */
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstring>

#include "test_objects.h"
#include "test_text.h"

namespace {

TEST(Variant, InitMakesEmpty) {
  VARIANT v;
  // Fills vt with 0xCDCD, so VT_EMPTY can only come from VariantInit.
  std::memset(&v, 0xCD, sizeof v);
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Variant, ClearFreesTextAndReleasesObjects) {
  ValueObject object;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = &object;
  // The variant needs a reference of its own: 1 becomes 2 here, and the clear brings it back to 1.
  object.AddRef();
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object.references(), 1u);

  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(OLESTR("freed by clear"));  // the sanitizer reports a leak otherwise
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  // By-reference variants own nothing.
  object.AddRef();
  IDispatch *held = &object;
  v.vt = VT_DISPATCH | VT_BYREF;
  v.ppdispVal = &held;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(object.references(), 2u);
  object.Release();
}

TEST(Variant, ClearRefusesUnknownTypes) {
  const VARTYPE bad[] = {0x7F, VT_EMPTY | VT_BYREF, VT_NULL | VT_BYREF, 0x400F};
  for (VARTYPE vt : bad) {
    VARIANT v;
    // Only vt is set; the value stays uninitialised, so the refusal must rest on the tag alone.
    v.vt = vt;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << vt;
    EXPECT_EQ(v.vt, vt);
  }
}

TEST(Variant, CopyDuplicatesTextAndCountsObjects) {
  VARIANT source, copy;
  VariantInit(&source);
  VariantInit(&copy);
  // A copy that stopped at the NUL would hold one character instead of three.
  const OLECHAR withNul[] = {u'x', 0, u'y'};
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocStringLen(withNul, 3);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(TextOf(copy.bstrVal), WideText(withNul, 3));

  ValueObject object;
  VariantClear(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = &object;
  object.AddRef();
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);  // also frees the text copy held before
  EXPECT_EQ(copy.punkVal, &object);
  // One reference is the object's own, one is source's and one is copy's.
  EXPECT_EQ(object.references(), 3u);
  VariantClear(&copy);
  VariantClear(&source);
  EXPECT_EQ(object.references(), 1u);
}

TEST(Variant, CopyOfBadSourceLeavesDestination) {
  VARIANT source, copy;
  source.vt = 0x7F;
  VariantInit(&copy);
  copy.vt = VT_I4;
  copy.lVal = 5;
  EXPECT_EQ(VariantCopy(&copy, &source), DISP_E_BADVARTYPE);
  EXPECT_EQ(copy.vt, VT_I4);
  EXPECT_EQ(copy.lVal, 5);
}

TEST(Variant, CopyIndirectResolvesReferences) {
  BSTR text = SysAllocString(OLESTR("held"));
  VARIANT ref, copy;
  VariantInit(&copy);
  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &text;
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, text);
  EXPECT_EQ(TextOf(copy.bstrVal), WideText(OLESTR("held")));
  VariantClear(&copy);
  // ref owned neither string, so the duplicate and the original are each freed once.
  SysFreeString(text);

  VARIANT inner;
  inner.vt = VT_R8;
  inner.dblVal = 2.5;
  ref.vt = VT_VARIANT | VT_BYREF;
  ref.pvarVal = &inner;
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_R8);
  EXPECT_EQ(copy.dblVal, 2.5);

  // In place: the variant's own reference is replaced by the value.
  LONG number = 17;
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &number;
  // Source and destination are the same variant, so the pointer must be read before the value
  // overwrites it in the union.
  ASSERT_EQ(VariantCopyInd(&ref, &ref), S_OK);
  EXPECT_EQ(ref.vt, VT_I4);
  EXPECT_EQ(ref.lVal, 17);
}

}  // namespace
