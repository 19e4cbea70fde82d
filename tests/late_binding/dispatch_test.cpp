// Late binding served from the type information: names to DISPIDs, property get/put, methods,
// retval, optional arguments, coercion, out-parameters, the DISP_E_* results with the index of
// the bad argument, and failures arriving as DISP_E_EXCEPTION.
#include "sample_object.h"

#include <gtest/gtest.h>

#include <cmath>

namespace late_binding_test {
namespace {

// Each test runs against its own SampleObject, whose one reference from Create is dropped in
// TearDown. The thread's error object is cleared before and after, because a failure left behind
// by one test would otherwise show up in the next one's GetErrorInfo check.
class LateBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    object_ = SampleObject::Create();
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override {
    object_->Release();
    SetErrorInfo(0, nullptr);
  }
  IDispatch *dispatch() { return object_; }

  SampleObject *object_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(LateBinding, NamesMapToDispidsWhateverTheirCase) {
  const struct {
    const OLECHAR *name;
    DISPID id;
  } cases[] = {
      {OLESTR("Count"), 1},        {OLESTR("count"), 1},         {OLESTR("COUNT"), 1},
      {OLESTR("name"), 2},         {OLESTR("Subtract"), 3},      {OLESTR("sUbTrAcT"), 3},
      {OLESTR("Configure"), 4},    {OLESTR("Fail"), 5},          {OLESTR("GetPair"), 6},
      {OLESTR("Item"), DISPID_VALUE}, {OLESTR("writeonly"), 8},  {OLESTR("Scale"), 10},
  };
  for (const auto &c : cases) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    // The preset 12345 is no member's id, so a lookup that reports success without writing id
    // fails the comparison below.
    DISPID id = 12345;
    EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "dispid " << c.id;
    EXPECT_EQ(id, c.id);
  }
}

// Lookup must match whole names: a letter more or a letter less than Count fails, and so does the
// accessor's C++ name get_Count. The output must be overwritten with DISPID_UNKNOWN even though
// the call fails.
TEST_F(LateBinding, UnknownNamesGiveUnknownNameAndDispidUnknown) {
  for (const OLECHAR *name : {OLESTR("Counts"), OLESTR("Coun"), OLESTR(""), OLESTR("get_Count"), OLESTR("Sample")}) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
  }
}

// The first name selects the member and the following ones are looked up among its parameters.
// Their ids are zero-based positions in the declaration, so for Configure(NumberVal, TextVal,
// RateVal) RATEVAL gives 2 and NumberVal gives 0.
TEST_F(LateBinding, ParameterNamesMapToTheirPositions) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(OLESTR("configure")), const_cast<LPOLESTR>(OLESTR("RATEVAL")),
                      const_cast<LPOLESTR>(OLESTR("NumberVal")), const_cast<LPOLESTR>(OLESTR("Nope"))};
  DISPID ids[4] = {9, 9, 9, 9};
  EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 0);
  // One unknown name fails the whole call, yet the names that did resolve keep their ids and only
  // the unknown one is set to DISPID_UNKNOWN.
  EXPECT_EQ(dispatch()->GetIDsOfNames(IID_NULL, names, 4, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[3], DISPID_UNKNOWN);
}

TEST_F(LateBinding, NamedArgumentsReachTheirParameters) {
  // Configure(NumberVal:=3, TextVal:="t", RateVal:=1200) with the names in another order.
  VARIANT args[3];
  for (VARIANT &v : args) VariantInit(&v);
  args[0].vt = VT_I4;
  args[0].lVal = 1200;
  args[1].vt = VT_I4;
  args[1].lVal = 3;
  args[2].vt = VT_BSTR;
  args[2].bstrVal = SysAllocString(OLESTR("t"));
  // named[i] gives the position for args[i]: 1200 goes to position 2 (RateVal), 3 to position 0
  // (NumberVal) and the string to position 1 (TextVal). The arrays are filled by hand because
  // Args::Params can name only the value of a property put.
  DISPID named[3] = {2, 0, 1};
  DISPPARAMS params{args, named, 3, 3};
  Outcome out;
  out.hr = dispatch()->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &params, &out.result, &out.excep, &out.arg_err);
  EXPECT_EQ(out.hr, S_OK);
  EXPECT_EQ(object_->last_number, 3);
  EXPECT_EQ(object_->last_text, OLESTR("t"));
  EXPECT_EQ(object_->last_rate, 1200);
  // Invoke does not take ownership of its arguments, so the one VARIANT that holds an allocated
  // string is cleared here.
  VariantClear(&args[2]);
}

// ---------------------------------------------------------------------------------------------
// Properties

TEST_F(LateBinding, PropertyGetReturnsTheValue) {
  // Automation clients that cannot tell a property read from a call without arguments send both
  // flags together, so the getter must be found either way.
  for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_PROPERTYGET | DISPATCH_METHOD)}) {
    Args args;
    Outcome out;
    Call(dispatch(), 1, flags, args, out);
    ASSERT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.vt, VT_I4);
    EXPECT_EQ(out.result.lVal, 7);
  }
  Args args;
  Outcome out;
  Call(dispatch(), 2, DISPATCH_PROPERTYGET, args, out);
  ASSERT_EQ(out.hr, S_OK);
  ASSERT_EQ(out.result.vt, VT_BSTR);
  EXPECT_EQ(Text(out.result.bstrVal), OLESTR("first"));
}

TEST_F(LateBinding, PropertyPutTakesTheNamedValue) {
  Args args;
  args.I4(31);
  Outcome out;
  // The final true makes Params mark the value as a named argument carrying put_id_, the form in
  // which a property put has to pass the assigned value.
  Call(dispatch(), 1, DISPATCH_PROPERTYPUT, args, out, true);
  EXPECT_EQ(out.hr, S_OK);
  EXPECT_EQ(object_->count, 31);
  EXPECT_TRUE(Untouched(out.result));

  Args text;
  text.Str(OLESTR("second"));
  Outcome named;
  Call(dispatch(), 2, DISPATCH_PROPERTYPUT, text, named, true);
  EXPECT_EQ(named.hr, S_OK);
  EXPECT_EQ(object_->name, OLESTR("second"));
}

// Here the value is passed by position only. The call must be refused before the setter runs,
// which the unchanged count of 7 and the zero in calls show together.
TEST_F(LateBinding, PropertyPutWithoutThePutNameIsRefused) {
  Args args;
  args.I4(31);
  Outcome out;
  Call(dispatch(), 1, DISPATCH_PROPERTYPUT, args, out, false);
  EXPECT_EQ(out.hr, DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(object_->count, 7);
  EXPECT_EQ(object_->calls, 0);
}

// The search for an accessor comes before any look at the arguments. Every case passes one
// integer, which fits some of these members and not others, yet the result is the same and arg_err
// keeps its sentinel because no argument is to blame.
TEST_F(LateBinding, AccessorsThatDoNotExistAreMembersNotFound) {
  const struct {
    DISPID id;
    WORD flags;
    bool put;
  } cases[] = {
      {8, DISPATCH_PROPERTYGET, false},   // write-only property
      {0, DISPATCH_PROPERTYPUT, true},    // read-only property
      {3, DISPATCH_PROPERTYGET, false},   // a method is not a property
      {3, DISPATCH_PROPERTYPUT, true},
      {1, DISPATCH_PROPERTYPUTREF, true}, // no putref accessor
      {99, DISPATCH_METHOD, false},       // no such member
      {-5, DISPATCH_METHOD, false},
      {3, 0, false},                      // no invoke kind at all
  };
  for (const auto &c : cases) {
    Args args;
    args.I4(1);
    Outcome out;
    Call(dispatch(), c.id, c.flags, args, out, c.put);
    EXPECT_EQ(out.hr, DISP_E_MEMBERNOTFOUND) << "member " << c.id << " flags " << c.flags;
    EXPECT_EQ(out.arg_err, kArgErrSentinel);
    EXPECT_TRUE(Untouched(out.result));
  }
  EXPECT_EQ(object_->calls, 0);
}

TEST_F(LateBinding, WriteOnlyPropertyCanBeSet) {
  Args args;
  args.I4(-9);
  Outcome out;
  Call(dispatch(), 8, DISPATCH_PROPERTYPUT, args, out, true);
  EXPECT_EQ(out.hr, S_OK);
  EXPECT_EQ(object_->write_only, -9);
}

// ---------------------------------------------------------------------------------------------
// Methods, retval and argument order

TEST_F(LateBinding, ArgumentsArriveInDeclarationOrder) {
  Args args;
  // Subtract is used because swapping its operands changes the result: 10 - 0.25 is 9.75, while
  // reversed arguments would be coerced to 0 and 10 and give -10.
  args.I4(10).R8(0.25);
  Outcome out;
  Call(dispatch(), 3, DISPATCH_METHOD, args, out);
  ASSERT_EQ(out.hr, S_OK);
  ASSERT_EQ(out.result.vt, VT_R8);
  EXPECT_DOUBLE_EQ(out.result.dblVal, 9.75);
}

// The caller passes null for the result, the exception data and the argument index. Subtract
// returns E_POINTER without a place for its result, so S_OK shows that the dispatcher supplied
// storage of its own and then discarded the value.
TEST_F(LateBinding, RetvalIsDroppedWhenNoResultIsWanted) {
  Args args;
  args.I4(10).R8(0.25);
  DISPPARAMS params = args.Params();
  EXPECT_EQ(dispatch()->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(object_->calls, 1);
}

TEST_F(LateBinding, InterfaceResultIsADispatchPointerThatWorks) {
  Args args;
  // get_Item makes a new object whose count is ten times the index, so index 4 must lead to a
  // count of 40. The result holds the reference to that object, and Outcome's destructor releases
  // it.
  args.I4(4);
  Outcome out;
  Call(dispatch(), DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args, out);
  ASSERT_EQ(out.hr, S_OK);
  ASSERT_EQ(out.result.vt, VT_DISPATCH);
  ASSERT_NE(out.result.pdispVal, nullptr);
  Args none;
  Outcome count;
  Call(out.result.pdispVal, 1, DISPATCH_PROPERTYGET, none, count);
  EXPECT_EQ(count.hr, S_OK);
  EXPECT_EQ(count.result.lVal, 40);
}

// Member 9 is Take, which returns the other object's count, or -1 for a null object. The cases
// cover an object that supports ISample, a null pointer, an object without ISample and a value
// that is no object.
TEST_F(LateBinding, InterfaceArgumentsAreQueriedForTheirInterface) {
  SampleObject *other = SampleObject::Create(true, 55);
  {
    Args args;
    // The cast picks one of the object's interface bases: a SampleObject is both an ISample and an
    // ISupportErrorInfo, and each brings its own IUnknown, so a direct conversion would be
    // ambiguous.
    args.Unknown(static_cast<ISample *>(other));
    Outcome out;
    Call(dispatch(), 9, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.lVal, 55);
  }
  {
    // A null object pointer is a legal argument and reaches Take as null, which answers -1. It
    // must not be treated as a failed interface query.
    VARIANT null_object;
    VariantInit(&null_object);
    null_object.vt = VT_DISPATCH;
    null_object.pdispVal = nullptr;
    Args args;
    args.Raw(null_object);
    Outcome out;
    Call(dispatch(), 9, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.lVal, -1);
  }
  // The plain object answers for IUnknown alone, so asking it for ISample fails. The caller sees
  // this as a type mismatch of the argument, not as E_NOINTERFACE.
  IUnknown *plain = CreatePlainObject();
  {
    Args args;
    args.Unknown(plain);
    Outcome out;
    Call(dispatch(), 9, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(out.arg_err, 0u);
  }
  {
    Args args;
    args.I4(3);
    Outcome out;
    Call(dispatch(), 9, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(out.arg_err, 0u);
  }
  // Args::Unknown took references of its own, and the Args objects above are already gone, so
  // these calls drop the test's own references.
  plain->Release();
  other->Release();
}

// ---------------------------------------------------------------------------------------------
// Optional arguments

TEST_F(LateBinding, MissingOptionalArgumentsTakeTheirDefaults) {
  {
    Args args;
    args.I4(1).Str(OLESTR("a"));
    Outcome out;
    Call(dispatch(), 4, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.lVal, 38400);
  }
  {
    Args args;
    args.I4(1).Str(OLESTR("a")).Missing();
    Outcome out;
    Call(dispatch(), 4, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.lVal, 38400);
  }
  {
    Args args;
    args.I4(1).Str(OLESTR("a")).I4(9600);
    Outcome out;
    Call(dispatch(), 4, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.result.lVal, 9600);
  }
  {
    // Defaults of other types: short -2 and VARIANT_BOOL true.
    Args args;
    args.R8(1.5);
    Outcome out;
    Call(dispatch(), 10, DISPATCH_METHOD, args, out);
    ASSERT_EQ(out.hr, S_OK);
    ASSERT_EQ(out.result.vt, VT_R4);
    // Both defaults are needed for this value: 1.5 + (-2) is -0.5, whereas a false switch would
    // return the factor 1.5 unchanged.
    EXPECT_FLOAT_EQ(out.result.fltVal, -0.5f);
  }
}

// With no default to fill in, an omitted VARIANT parameter arrives as VT_ERROR with
// DISP_E_PARAMNOTFOUND, the same thing a caller passes explicitly as the marker. Describe turns
// either one into "missing", so the member cannot tell them apart.
TEST_F(LateBinding, OptionalVariantWithoutDefaultReceivesTheMissingMarker) {
  const struct {
    bool give;
    const char *kind;
  } cases[] = {{false, "missing"}, {true, "I4:5"}};
  for (const auto &c : cases) {
    Args args;
    if (c.give) args.I4(5);
    Outcome out;
    Call(dispatch(), 7, DISPATCH_METHOD, args, out);
    ASSERT_EQ(out.hr, S_OK);
    // The characters are narrowed one by one, which is enough because the expected texts are plain
    // ASCII.
    std::string kind(out.result.bstrVal, out.result.bstrVal + SysStringLen(out.result.bstrVal));
    EXPECT_EQ(kind, c.kind);
  }
  Args marker;
  marker.Missing();
  Outcome out;
  Call(dispatch(), 7, DISPATCH_METHOD, marker, out);
  EXPECT_EQ(Text(out.result.bstrVal), OLESTR("missing"));
}

TEST_F(LateBinding, WrongArgumentCountsAreBadParamCount) {
  const struct {
    DISPID id;
    int count;
  } cases[] = {
      {3, 0}, {3, 1}, {3, 3},  // Subtract takes two
      {4, 1}, {4, 4},          // Configure takes two or three
      {5, 0}, {5, 2},          // Fail takes one
      {1, 1},                  // the Count getter takes none
  };
  for (const auto &c : cases) {
    Args args;
    for (int i = 0; i < c.count; ++i) args.I4(i + 1);
    Outcome out;
    // Both flags are set so that one table can cover methods and the Count getter. The argument
    // count is checked before any conversion, and as no single argument is at fault, arg_err must
    // stay at its sentinel.
    Call(dispatch(), c.id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, out);
    EXPECT_EQ(out.hr, DISP_E_BADPARAMCOUNT) << "member " << c.id << " with " << c.count;
    EXPECT_EQ(out.arg_err, kArgErrSentinel);
    EXPECT_TRUE(Untouched(out.result));
  }
  EXPECT_EQ(object_->calls, 0);
}

// The count of three is acceptable to Configure, but the marker stands for TextVal, which has no
// default. The error therefore names that argument: position 1 of three is also index 1 in the
// reversed array.
TEST_F(LateBinding, MissingMarkerForARequiredArgumentIsNotOptional) {
  Args args;
  args.I4(1).Missing().I4(2);
  Outcome out;
  Call(dispatch(), 4, DISPATCH_METHOD, args, out);
  EXPECT_EQ(out.hr, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(out.arg_err, args.IndexOf(1));
  EXPECT_EQ(object_->calls, 0);
}

// ---------------------------------------------------------------------------------------------
// Coercion

TEST_F(LateBinding, ArgumentsAreCoercedToTheParameterTypes) {
  // These two VARIANTs refer to locals, so referenced and inner must stay alive until the call at
  // the end of the test. Args::Raw copies only the VARIANT itself and does not own what it points
  // to.
  VARIANT by_ref_long;
  VariantInit(&by_ref_long);
  LONG referenced = 12;
  by_ref_long.vt = VT_BYREF | VT_I4;
  by_ref_long.plVal = &referenced;
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_R8;
  inner.dblVal = 6.0;
  VARIANT by_ref_variant;
  VariantInit(&by_ref_variant);
  by_ref_variant.vt = VT_BYREF | VT_VARIANT;
  by_ref_variant.pvarVal = &inner;

  struct Case {
    const char *what;
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer.
    void (*first)(Args &);
    LONG expected;
  };
  // Reals become LONG by rounding to the nearest integer, with ties going to the even neighbour:
  // 2.5 gives 2 but 3.5 gives 4. True becomes -1 because VARIANT_TRUE is -1.
  const Case cases[] = {
      {"text 5", [](Args &a) { a.Str(OLESTR("5")); }, 5},
      {"real 2.4", [](Args &a) { a.R8(2.4); }, 2},
      {"real 2.6", [](Args &a) { a.R8(2.6); }, 3},
      {"real 2.5 to even", [](Args &a) { a.R8(2.5); }, 2},
      {"real 3.5 to even", [](Args &a) { a.R8(3.5); }, 4},
      {"real -2.5 to even", [](Args &a) { a.R8(-2.5); }, -2},
      {"true", [](Args &a) { a.Bool(true); }, -1},
  };
  for (const Case &c : cases) {
    Args args;
    c.first(args);
    // Subtracting zero makes the result equal to the first argument as the member received it
    // after coercion.
    args.R8(0.0);
    Outcome out;
    Call(dispatch(), 3, DISPATCH_METHOD, args, out);
    ASSERT_EQ(out.hr, S_OK) << c.what;
    EXPECT_DOUBLE_EQ(out.result.dblVal, c.expected) << c.what;
  }
  // Values passed by reference are read through the reference first: 12 from the LONG minus 6.0
  // from the inner VARIANT gives 6.
  Args refs;
  refs.Raw(by_ref_long).Raw(by_ref_variant);
  Outcome out;
  Call(dispatch(), 3, DISPATCH_METHOD, refs, out);
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_DOUBLE_EQ(out.result.dblVal, 6.0);
}

TEST_F(LateBinding, UncoercibleArgumentsNameTheirIndex) {
  const struct {
    const char *what;
    bool bad_first;
    HRESULT hr;
  } cases[] = {
      {"text in the first", true, DISP_E_TYPEMISMATCH},
      {"text in the second", false, DISP_E_TYPEMISMATCH},
  };
  // The other argument is valid in both cases, so the reported index can point only at the text
  // that is no number.
  for (const auto &c : cases) {
    Args args;
    if (c.bad_first)
      args.Str(OLESTR("abc")).R8(1.0);
    else
      args.I4(1).Str(OLESTR("abc"));
    Outcome out;
    Call(dispatch(), 3, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, c.hr) << c.what;
    // rgvarg is in reverse order: the first argument has the highest index.
    EXPECT_EQ(out.arg_err, c.bad_first ? 1u : 0u) << c.what;
    EXPECT_TRUE(Untouched(out.result));
  }
  // 1e20 is a number but lies far outside the range of LONG, so the error is an overflow and not a
  // type mismatch. It is the first of two arguments and therefore has index 1.
  Args overflow;
  overflow.R8(1e20).R8(0.0);
  Outcome out;
  Call(dispatch(), 3, DISPATCH_METHOD, overflow, out);
  EXPECT_EQ(out.hr, DISP_E_OVERFLOW);
  EXPECT_EQ(out.arg_err, 1u);
  EXPECT_EQ(object_->calls, 0);
}

// ---------------------------------------------------------------------------------------------
// Out-parameters

TEST_F(LateBinding, OutParametersWriteThroughTheirReferences) {
  LONG number = -1;
  BSTR text = nullptr;
  VARIANT refs[2];
  VariantInit(&refs[0]);
  VariantInit(&refs[1]);
  refs[0].vt = VT_BYREF | VT_I4;
  refs[0].plVal = &number;
  refs[1].vt = VT_BYREF | VT_BSTR;
  refs[1].pbstrVal = &text;
  Args args;
  args.Raw(refs[0]).Raw(refs[1]);
  Outcome out;
  Call(dispatch(), 6, DISPATCH_METHOD, args, out);
  EXPECT_EQ(out.hr, S_OK);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Text(text), OLESTR("pair"));
  // The member allocated this string, and ownership passed to the caller along with the
  // out-parameter.
  SysFreeString(text);
}

TEST_F(LateBinding, OutParametersRefuseVariantVariables) {
  // As on the system, typed out-parameters take references of their own type only.
  VARIANT first, second;
  VariantInit(&first);
  VariantInit(&second);
  // The second target already holds a string, so the checks below can show that a refused call
  // neither frees nor replaces what the caller's variable contains.
  second.vt = VT_BSTR;
  second.bstrVal = SysAllocString(OLESTR("old"));
  VARIANT refs[2];
  VariantInit(&refs[0]);
  VariantInit(&refs[1]);
  refs[0].vt = VT_BYREF | VT_VARIANT;
  refs[0].pvarVal = &first;
  refs[1].vt = VT_BYREF | VT_VARIANT;
  refs[1].pvarVal = &second;
  Args args;
  args.Raw(refs[0]).Raw(refs[1]);
  Outcome out;
  Call(dispatch(), 6, DISPATCH_METHOD, args, out);
  EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH);
  // Both references have the wrong type, and the error is reported for the first declared
  // parameter.
  EXPECT_EQ(out.arg_err, args.IndexOf(0));
  EXPECT_EQ(first.vt, VT_EMPTY);
  ASSERT_EQ(second.vt, VT_BSTR);
  EXPECT_EQ(Text(second.bstrVal), OLESTR("old"));
  EXPECT_EQ(object_->calls, 0);
  VariantClear(&second);
}

// The first reference is good in every case and the second one varies. The bad one is last in
// declaration order and so has index 0. The first variable must keep -1, because the member may
// not run when a later argument is refused.
TEST_F(LateBinding, OutParametersNeedUsableReferences) {
  LONG number = -1;
  VARIANT good;
  VariantInit(&good);
  good.vt = VT_BYREF | VT_I4;
  good.plVal = &number;
  VARIANT null_ref;
  VariantInit(&null_ref);
  null_ref.vt = VT_BYREF | VT_BSTR;
  null_ref.pbstrVal = nullptr;
  VARIANT null_variant_ref;
  VariantInit(&null_variant_ref);
  null_variant_ref.vt = VT_BYREF | VT_VARIANT;
  null_variant_ref.pvarVal = nullptr;
  VARIANT wrong_type;
  VariantInit(&wrong_type);
  wrong_type.vt = VT_BYREF | VT_R8;
  double real = 0;
  wrong_type.pdblVal = &real;
  VARIANT by_value;
  VariantInit(&by_value);
  by_value.vt = VT_I4;
  by_value.lVal = 0;

  const struct {
    const char *what;
    const VARIANT *second;
    HRESULT hr;
  } cases[] = {
      {"null variant reference", &null_variant_ref, DISP_E_TYPEMISMATCH},
      {"reference of another type", &wrong_type, DISP_E_TYPEMISMATCH},
      {"a value", &by_value, DISP_E_TYPEMISMATCH},
  };
  for (const auto &c : cases) {
    Args args;
    args.Raw(good).Raw(*c.second);
    Outcome out;
    Call(dispatch(), 6, DISPATCH_METHOD, args, out);
    EXPECT_EQ(out.hr, c.hr) << c.what;
    EXPECT_EQ(out.arg_err, 0u) << c.what;
    EXPECT_TRUE(Untouched(out.result)) << c.what;
    EXPECT_EQ(number, -1) << c.what;
  }
  EXPECT_EQ(object_->calls, 0);

  // A null reference of the right type reaches the member, which reports it itself.
  Args args;
  args.Raw(good).Raw(null_ref);
  Outcome out;
  // GetPair tests both pointers before it writes either, so number stays -1 although the member
  // was entered and calls is 1. Its E_POINTER comes back in scode, while Invoke itself returns
  // DISP_E_EXCEPTION.
  Call(dispatch(), 6, DISPATCH_METHOD, args, out);
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.excep.scode, E_POINTER);
  EXPECT_EQ(out.arg_err, kArgErrSentinel);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(object_->calls, 1);
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(LateBinding, FailureArrivesAsExceptionWithTheErrorInformation) {
  // The literal does not fit a signed 32-bit integer, so the cast is needed to get the negative
  // HRESULT, which then passes through the LONG parameter of Fail unchanged.
  const HRESULT code = static_cast<HRESULT>(0x80040197);
  Args args;
  args.I4(code);
  Outcome out;
  Call(dispatch(), 5, DISPATCH_METHOD, args, out);
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.excep.scode, code);
  // EXCEPINFO carries its error in either wCode or scode, and the unused one must be zero.
  EXPECT_EQ(out.excep.wCode, 0);
  EXPECT_EQ(Text(out.excep.bstrSource), OLESTR("LateBindingSample.Sample"));
  EXPECT_EQ(Text(out.excep.bstrDescription), OLESTR("--sample failure\n--on purpose"));
  EXPECT_TRUE(Untouched(out.result));
  EXPECT_EQ(out.arg_err, kArgErrSentinel);
  // The error information was handed over, not left behind.
  IErrorInfo *left = nullptr;
  // GetErrorInfo returns S_FALSE when the thread has no error object, which shows that the
  // dispatcher took it while filling excep.
  EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
  EXPECT_EQ(left, nullptr);
}

// A setter's failure takes the same route as a method's. put_Count rejects the value before
// storing it, so the count remains 7.
TEST_F(LateBinding, FailingPropertyPutArrivesAsException) {
  Args args;
  args.I4(-4);
  Outcome out;
  Call(dispatch(), 1, DISPATCH_PROPERTYPUT, args, out, true);
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.excep.scode, E_INVALIDARG);
  EXPECT_EQ(Text(out.excep.bstrDescription), OLESTR("--negative count\n--check value"));
  EXPECT_EQ(object_->count, 7);
}

TEST_F(LateBinding, WithoutErrorInfoSupportOnlyTheCodeIsGiven) {
  // Passing false makes QueryInterface deny ISupportErrorInfo, but Fail still sets the thread's
  // error object. The dispatcher therefore has text available and must not use it, since the
  // object does not vouch for it.
  SampleObject *silent = SampleObject::Create(false);
  Args args;
  args.I4(E_FAIL);
  Outcome out;
  Call(silent, 5, DISPATCH_METHOD, args, out);
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.excep.scode, E_FAIL);
  EXPECT_EQ(out.excep.bstrDescription, nullptr);
  EXPECT_EQ(out.excep.bstrSource, nullptr);
  // The object's error information is not claimed for it: it stays with the thread.
  IErrorInfo *left = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &left), S_OK);
  // GetErrorInfo hands its reference to the caller, and the thread no longer holds the object
  // afterwards.
  if (left) left->Release();
  silent->Release();
}

// The caller gives no place for the exception data or the argument index. The details are lost,
// but the return code must still be DISP_E_EXCEPTION and not the member's own E_FAIL.
TEST_F(LateBinding, FailureWithoutExcepInfoIsStillAnException) {
  Args args;
  args.I4(E_FAIL);
  DISPPARAMS params = args.Params();
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(dispatch()->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(result.vt, VT_EMPTY);
}

// ---------------------------------------------------------------------------------------------
// Bad input: every malformed call gives a result, never a crash.

TEST_F(LateBinding, MalformedDispParamsAreInvalidArguments) {
  VARIANT one;
  VariantInit(&one);
  one.vt = VT_I4;
  DISPID named = 0;
  // Each structure contradicts itself: two arguments without an array, a named argument without an
  // array of names, and two names for a single argument. A null DISPPARAMS pointer joins them in
  // the loop.
  DISPPARAMS null_args{nullptr, nullptr, 2, 0};
  DISPPARAMS null_names{&one, nullptr, 1, 1};
  DISPPARAMS more_named{&one, &named, 1, 2};
  for (DISPPARAMS *p : {static_cast<DISPPARAMS *>(nullptr), &null_args, &null_names, &more_named}) {
    Outcome out;
    out.hr = dispatch()->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, p, &out.result, &out.excep, &out.arg_err);
    EXPECT_EQ(out.hr, E_INVALIDARG);
    EXPECT_TRUE(Untouched(out.result));
    EXPECT_EQ(out.arg_err, kArgErrSentinel);
  }
  EXPECT_EQ(object_->calls, 0);
}

TEST_F(LateBinding, BadNamedArgumentsAreParamNotFound) {
  for (DISPID bad : {DISPID(2), DISPID(-7), DISPID(0)}) {
    // Subtract(1) plus a named argument: position 2 does not exist, -7 is no position, and 0 is
    // already given positionally.
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_I4;
    args[1].vt = VT_I4;
    // Named arguments come first in rgvarg, so the name belongs to args[0] and args[1] is the
    // positional first operand. That is why the reported index is 0.
    DISPID named[1] = {bad};
    DISPPARAMS params{args, named, 2, 1};
    Outcome out;
    out.hr = dispatch()->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &params, &out.result, &out.excep, &out.arg_err);
    EXPECT_EQ(out.hr, DISP_E_PARAMNOTFOUND) << bad;
    EXPECT_EQ(out.arg_err, 0u) << bad;
  }
  EXPECT_EQ(object_->calls, 0);
}

TEST_F(LateBinding, OddVariantsAreRefusedByTheirIndex) {
  VARIANT odd[3];
  for (VARIANT &v : odd) {
    VariantInit(&v);
    // VariantInit sets only the type, so the pointer is cleared by hand; the reference case below
    // depends on its being null.
    v.byref = nullptr;
  }
  odd[0].vt = 0x7FFF;                    // no such type
  odd[1].vt = VT_BYREF | VT_I4;          // reference to nothing
  odd[2].vt = VT_ARRAY | VT_I4;          // arrays are not numbers
  for (VARIANT &v : odd) {
    Args args;
    args.Raw(v).R8(1.0);
    Outcome out;
    Call(dispatch(), 3, DISPATCH_METHOD, args, out);
    // Either code is accepted, because an unknown type tag and an unsuitable known type may be
    // told apart. What must hold is that the index names the odd argument, which is 1 as the first
    // of two.
    EXPECT_TRUE(out.hr == DISP_E_TYPEMISMATCH || out.hr == DISP_E_BADVARTYPE)
        << "vt " << v.vt << " gave " << std::hex << out.hr;
    EXPECT_EQ(out.arg_err, 1u) << "vt " << v.vt;
  }
  EXPECT_EQ(object_->calls, 0);
}

// The helpers are called directly here, not through the object, so that each required pointer can
// be null in turn while the others are valid. A name count of zero is refused in the same way.
TEST_F(LateBinding, DispatchHelpersRefuseNullPointers) {
  Args args;
  DISPPARAMS params = args.Params();
  EXPECT_EQ(DispInvoke(object_, nullptr, 1, DISPATCH_PROPERTYGET, &params, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(DispInvoke(nullptr, SampleTypeInfo(), 1, DISPATCH_PROPERTYGET, &params, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  LPOLESTR names[] = {const_cast<LPOLESTR>(OLESTR("Count"))};
  DISPID id = 0;
  EXPECT_EQ(DispGetIDsOfNames(nullptr, names, 1, &id), E_INVALIDARG);
  EXPECT_EQ(DispGetIDsOfNames(SampleTypeInfo(), nullptr, 1, &id), E_INVALIDARG);
  EXPECT_EQ(DispGetIDsOfNames(SampleTypeInfo(), names, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(DispGetIDsOfNames(SampleTypeInfo(), names, 0, &id), E_INVALIDARG);
  // A null entry inside a valid array is treated as a name that cannot be found, not as an invalid
  // argument.
  LPOLESTR null_name[] = {nullptr};
  EXPECT_EQ(DispGetIDsOfNames(SampleTypeInfo(), null_name, 1, &id), DISP_E_UNKNOWNNAME);
}

}  // namespace
}  // namespace late_binding_test
