// The texts are data: ids, texts and their exact bytes (odd spellings, trailing blanks and the
// truncated 602 included) are what clients have always matched on, so they are kept verbatim.
#include "string_table.h"

#include <algorithm>
#include <iterator>

namespace tintra {
namespace {

// Entries must stay in ascending id order without duplicates, because FindTableString searches by
// bisection: a misplaced entry can become unfindable, and a second entry with the same id would
// never be returned. The four category lines (200, 400, 500, 600) end in a line feed and no detail
// text does, since ErrorDescription joins the two without a separator: category 400 with detail
// 412 reads "SDK Command Error", then "--probe not connected" on the next line. Entry 404 also
// serves as the detail for a category that ChooseStringIds does not know.
const StringTableEntry kStringTable[] = {
    // Communication port (string id = minus the port code).
    {200, OLESTR("Communication Port Error\n")},
    {201, OLESTR("--invalid TimeOut data\n--check value")},
    {202, OLESTR("--cannot open USB\n--check hard")},
    {203, OLESTR("--cannot open USB(FIFO SEND)\n--check hard")},
    {204, OLESTR("--cannot open USB(FIFO RECEIVE)\n--check hard")},
    {205, OLESTR("--cannot open USB(DMA SEND)\n--check hard")},
    {206, OLESTR("--cannot open USB(DMA RECEIVE)\n--check hard")},
    {207, OLESTR("--cannot open RS\n--check hard")},
    {208, OLESTR("--fail RS parameter setting\n--check hard/program")},
    {209, OLESTR("--fail RS parameter getting\n--check hard/program")},
    {210, OLESTR("--fail USB sending\n--check hard")},
    {211, OLESTR("--fail RS sending\n--check hard")},
    {212, OLESTR("--RS already closed\n--chek program")},
    {213, OLESTR("--fail USB receiving\n--check hard")},
    {214, OLESTR("--fail RS receiving\n--check hard")},
    {215, OLESTR("--fail RS receiving(timeout)\n--check hard")},
    {299, OLESTR("99")},
    // Server command errors.
    {400, OLESTR("SDK Command Error\n")},
    {401, OLESTR("--cannot execute now\n--check context")},
    {402, OLESTR("--invalid argument\n--check value")},
    {403, OLESTR("--duplication of name or ID,etc\n--check context")},
    {404, OLESTR("--SDK has problem\n--Please report to Vantor")},
    {405, OLESTR("--API Fail\n--Restart Program")},
    {406, OLESTR("--cannnot open cal_data_file\n--check filename")},
    {407, OLESTR("--invalid KRO number\n--check value")},
    {408, OLESTR("--invalid RS/USB ID\n--check value")},
    {409, OLESTR("--invalid Baudrate\n--check value")},
    {410, OLESTR("--null pointer\n--check program")},
    {411, OLESTR("--Probe1 should be connected\n--check argument")},
    {412, OLESTR("--probe not connected\n--check program")},
    {413, OLESTR("--invalid x/y \n--check value ")},  // the blanks before each line end belong to it
    {414, OLESTR("--invalid Lv\n--check value")},
    {415, OLESTR("--invalid clr\n--check value")},
    {416, OLESTR("--invalid index\n--check value")},
    {417, OLESTR("--invalid KRO ID\n--check ID")},
    {418, OLESTR("--invalid Memory Channel number\n--check value")},
    {419, OLESTR("--invalid Memory Channnel ID\n--check value")},
    {420, OLESTR("--ID is too long(>10)\n--check value")},
    {421, OLESTR("--invalid Probe number\n--check value")},
    {422, OLESTR("--invalid Probe ID\n--check value")},
    {423, OLESTR("--Data value is too low\n--check value")},
    {424, OLESTR("--Data value is too high\n--check value")},
    {425, OLESTR("--nonexistent object\n--check program")},
    {426, OLESTR("--measurement fail\n--check probe/display_setting")},
    {427, OLESTR("--port already used\n--check PortID")},
    {428, OLESTR("--cannot cal channel 0\n--check program")},
    {429, OLESTR("--No output probes have been specified\n--check program")},
    // Instrument error replies (string id = 500 + instrument code). Code 00 has no string of its
    // own: its lookup finds the category line. Codes 60 to 98 have none.
    {500, OLESTR("KRO Command Error\n")},
    {501, OLESTR("01")},
    {502, OLESTR("02")},
    {503, OLESTR("--unacceptable calibraion data\n--check value")},
    {504, OLESTR("--unacceptable analog range data\n--check value")},
    {505, OLESTR("05")},
    {506, OLESTR("--matrix calibration error\n--check calibration data")},
    {507, OLESTR("07")},
    {508, OLESTR("08")},
    {509, OLESTR("10")},  // reads "10", not "09": clients match on this text
    {510, OLESTR("--invalid command\ncheck program")},
    {511, OLESTR("11")},
    {512, OLESTR("12")},
    {513, OLESTR("13")},
    {514, OLESTR("14")},
    {515, OLESTR("--hold error\n--reset hold_mode")},
    {516, OLESTR("16")},
    {517, OLESTR("17")},
    {518, OLESTR("18")},
    {519, OLESTR("19")},
    {520, OLESTR("--no sync_signal\n--input an external synchronization signal")},
    {521, OLESTR("--too bright\n--block light")},
    {522, OLESTR("--over\n--set a color within KRO's measuring range")},
    {523, OLESTR("--offset error\n--perform zero_calibration")},
    {524, OLESTR("--over in TduvLv mode\n--set a color within KRO's measuring range")},
    {525, OLESTR("25")},
    {526, OLESTR("26")},
    {527, OLESTR("27")},
    {528, OLESTR("28")},
    {529, OLESTR("29")},
    {530, OLESTR("30")},
    {531, OLESTR("31")},
    {532, OLESTR("32")},
    {533, OLESTR("33")},
    {534, OLESTR("34")},
    {535, OLESTR("35")},
    {536, OLESTR("36")},
    {537, OLESTR("37")},
    {538, OLESTR("38")},
    {539, OLESTR("39")},
    {540, OLESTR("40")},
    {541, OLESTR("41")},
    {542, OLESTR("42")},
    {543, OLESTR("43")},
    {544, OLESTR("44")},
    {545, OLESTR("45")},
    {546, OLESTR("46")},
    {547, OLESTR("47")},
    {548, OLESTR("48")},
    {549, OLESTR("49")},
    {550, OLESTR("--over 100% in flicker mode")},
    {551, OLESTR("--over 130Hz-Vsync in flicker mode")},
    {552, OLESTR("--under 0.1cd/m2 in flicker mode")},
    {553, OLESTR("--flicker error\n--check probe type")},
    {554, OLESTR("54")},
    {555, OLESTR("55")},
    {556, OLESTR("56")},
    {557, OLESTR("57")},
    {558, OLESTR("58")},
    {559, OLESTR("59")},
    {599, OLESTR("99")},
    // Object creation.
    {600, OLESTR("COM Error\n")},
    {601, OLESTR("--QueryInterface() fail")},
    {602, OLESTR("--QueryInterface() fai")},  // stored without its final letter
};

}  // namespace

// Finds the first entry whose id is not below the requested one, then accepts it only on an exact
// match. The result points at a string literal, so it lives as long as the module, is
// null-terminated and must not be freed. AppendTableString relies on the null result to add
// nothing: instrument code 75 asks for 575, which has no entry, and the description is then just
// the category line.
const OLECHAR* FindTableString(LONG id) {
  const auto* end = std::end(kStringTable);
  // The ids are stored unsigned but compared as LONG. A negative key therefore sorts before 200
  // and stops at the first entry, where the equality test rejects it; in an unsigned comparison it
  // would turn into a huge number. The search uses the instrument's own code: code 9 looks up 509
  // and gets the text "10", while the exchange of 9 and 10 in KroCodeResult affects only the
  // HRESULT.
  const auto* it = std::lower_bound(std::begin(kStringTable), end, id,
                                    [](const StringTableEntry& e, LONG key) { return static_cast<LONG>(e.id) < key; });
  // The end test has to come first, because an id above 602 leaves the iterator one past the last
  // entry, which must not be read. The equality test handles the gaps: 216 lands on 299 and gives
  // nullptr instead of the neighbour's text.
  return (it != end && static_cast<LONG>(it->id) == id) ? it->text : nullptr;
}

// Together with StringTableEnd this forms a half-open range over the static array, so walking it
// needs no lock or copy.
const StringTableEntry* StringTableBegin() { return std::begin(kStringTable); }
// One past the last entry: a bound to compare with, not an entry to read.
const StringTableEntry* StringTableEnd() { return std::end(kStringTable); }

}  // namespace tintra
