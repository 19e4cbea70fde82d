// The detail numbers of reports, named once. Their texts are the string table's entries under the
// same numbers (string_table.cpp); the failure code of a 400 detail follows from its number
// (ServerDetailResult).
#pragma once

#include <windows.h>

namespace tintra {

// Category 400: a call the server refuses or cannot carry out.
enum class ServerDetail : LONG {
  kCannotExecuteNow = 401,
  kInvalidArgument = 402,
  kDuplicateId = 403,
  kSdkProblem = 404,  // the caller chooses the failure code: E_FAIL or the failing step's
  kApiFailed = 405,
  kCannotOpenCalFile = 406,
  kInvalidKroNumber = 407,
  kInvalidPortId = 408,
  kInvalidBaudRate = 409,
  kNullPointer = 410,  // E_POINTER
  kProbe1NotConnected = 411,
  kProbeNotConnected = 412,
  kInvalidXy = 413,
  kInvalidLv = 414,
  kInvalidColour = 415,
  kInvalidIndex = 416,
  kInvalidKroId = 417,
  kInvalidChannelNumber = 418,
  kInvalidChannelId = 419,
  kIdTooLong = 420,
  kInvalidProbeNumber = 421,
  kInvalidProbeId = 422,
  kValueTooLow = 423,
  kValueTooHigh = 424,
  kNonexistentObject = 425,
  kMeasurementFailed = 426,
  kPortInUse = 427,
  kCannotCalChannel0 = 428,
  kNoOutputProbes = 429,
};

// Category 600: the server's own objects.
enum class ObjectDetail : LONG {
  kInterfaceRefused = 601,  // an object was created but refused the interface asked for
  kCreationFailed = 602,    // creating an object failed
};

}  // namespace tintra
