// The memory status of one probe on the instrument's current memory channel, shared by the
// instrument, its probe and its memory object. The probe reads only the reference colour, and only
// when it derives the user quantities of a new measurement.
#pragma once

#include <windows.h>

namespace tintra {

struct ProbeMemoryStatus {
  LONG CalProbeSNO = -1;
  LONG RefProbeSNO = -1;
  LONG CalMode = -1;
  // The user reference colour: CIE 1931 x, y and luminance.
  float RefX = -1.0f;
  float RefY = -1.0f;
  float RefLv = -1.0f;
};

}  // namespace tintra
