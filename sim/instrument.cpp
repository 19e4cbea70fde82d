/*
 * Simulates the instrument's command set: a command text goes in, the shared InstrumentState is
 * read or changed, and a Reply with CR-terminated bytes and a busy time comes out. handle_command
 * picks the handler by the word before the first comma; ER10 answers what is malformed or not
 * allowed in the current mode. Measurements share one loop that builds a line per output probe.
 * Longer exchanges keep their progress in the state: targets until ETR, data pieces until CDW,
 * waveform blocks from FGD through FD5 to NX5. Probe serials must be set before init_derived_state
 * runs.
 */
#include "instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "colour.h"
#include "text.h"

namespace krosim {

namespace {

constexpr double kFootLambertPerCandela = 0.2919;  // 1 cd/m2 = 0.2919 fL
constexpr int kCodeInvalidCommand = 10;

std::string line(std::string_view text) {
  std::string s(text);
  s += '\r';
  return s;
}

// Without fields the answer is "OK00" and CR. An empty value, such as a channel without an ID,
// gives the same short form, with no trailing comma.
Reply ok(std::string_view fields = {}) {
  std::string s = "OK00";
  if (!fields.empty()) {
    s += ',';
    s += fields;
  }
  return {line(s), 0};
}

// Keeps the last two decimal digits of a non-negative number: 7 gives "07", 105 gives "05".
std::string two_digits(int v) {
  std::string s;
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
  return s;
}

std::string error_code(int code) { return "ER" + two_digits(code); }

Reply refuse(int code = kCodeInvalidCommand) { return {line(error_code(code)), 0}; }

bool attached(const InstrumentState& s, long p) {
  // Probe numbers count from 1 and the array from 0. The range test comes first and guards the
  // index, so callers may pass a number straight from a command.
  return p >= 1 && p <= kProbeCount && s.probes[p - 1].attached;
}

std::optional<long> int_arg(const std::vector<std::string_view>& args, std::size_t i, long lo,
                            long hi) {
  // A missing, unreadable or out-of-range argument gives the same empty result. Surplus arguments
  // go unnoticed here, so callers compare args.size() themselves.
  if (i >= args.size()) return std::nullopt;
  auto v = parse_int(args[i]);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

// Text after "WORD," taken whole: IDs and calibration pieces may hold commas.
std::string_view rest_after_comma(std::string_view command) {
  auto c = command.find(',');
  return c == std::string_view::npos ? std::string_view{} : command.substr(c + 1);
}

// Range texts: one decimal up to 9.95, none above, so "STR,5" stays within 13 (9) bytes.
std::string range_text(double v) { return v > 9.95 ? fixed(v, 0) : fixed(v, 1); }

bool is_colour_mode(int mode) { return mode == 0 || mode == 1 || mode == 5 || mode == 7; }
bool is_analyzer_mode(int mode) { return mode >= 2 && mode <= 4; }
// The modes of the Lvxy user calibration and its reference targets.
bool is_lvxy_mode(int mode) { return mode == 0 || mode == 1 || mode == 5; }

long serial_number(const std::string& serial) {
  long v = 0;
  for (char c : serial) {
    if (c < '0' || c > '9') break;
    // Tested before the multiplication, so the result has at most nine significant digits and
    // 999999999 still fits a 32-bit long. Reading ends at the first character that is no digit:
    // "12345A" gives 12345.
    if (v > 99999999) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Output probes, last position first: the order of the measurement reply lines.
std::vector<int> reply_order(const InstrumentState& s) {
  std::vector<int> order;
  // output_probes keeps the list ascending, so "135" is answered in the order 5, 3, 1.
  for (auto it = s.output_list.rbegin(); it != s.output_list.rend(); ++it) {
    order.push_back(*it - '0');
  }
  return order;
}

// Result field of a measurement line: the instrument's own verdict, then the zero-calibration
// request, then an injected code.
std::string line_code(ProbeState& p, int own_error) {
  std::string code = own_error ? error_code(own_error) : (p.needs_zero_cal ? "OK02" : "OK00");
  // An injected code replaces even the instrument's own error. A positive count is used up by one
  // per line and clears the code at zero, a negative count keeps it for good, and zero switches it
  // off.
  if (!p.forced_code.empty() && p.forced_count != 0) {
    code = p.forced_code;
    if (p.forced_count > 0 && --p.forced_count == 0) p.forced_code.clear();
  }
  return code;
}

// The instrument's reasons to refuse a measurement, common to every probe.
int sync_error(const InstrumentState& s) {
  if (s.sync_mode == 2 && !s.ext_sync_present) return 20;  // no sync signal
  return 0;
}

using Values = std::function<std::optional<std::string>(const ProbeState&)>;

// One line per output probe in reply order: code, probe number, values.
Reply measurement(InstrumentState& s, int common_error,
                  const std::function<int(const ProbeState&)>& probe_error, const Values& values) {
  // With no output probe there would be no line at all, and the host would wait for an answer; an
  // error line is sent instead.
  if (s.output_list.empty()) return refuse();
  Reply r;
  for (int number : reply_order(s)) {
    ProbeState& p = s.probes[number - 1];
    // An error common to all probes wins, and the check of the single probe is then not run.
    int own = common_error ? common_error : probe_error(p);
    std::optional<std::string> text;
    // Values are computed only for a probe without an error. An empty optional means that a number
    // did not fit its field and becomes ER22, while an empty string means that there is nothing to
    // show.
    if (!own) {
      text = values(p);
      if (!text) own = 22;  // over the measuring range
    }
    std::string code = line_code(p, own);
    // Decided by the final code, not by the probe's own error: an injected ER code drops good
    // values, and an injected OK code on a failed probe yields just code and number.
    if (code.rfind("OK", 0) == 0 && text && !text->empty()) {
      r.bytes += line(code + "," + std::to_string(number) + "," + *text);
    } else if (code.rfind("OK", 0) == 0) {
      r.bytes += line(code + "," + std::to_string(number));
    } else {
      r.bytes += line(code);
    }
  }
  r.busy_ms = s.measure_ms;
  return r;
}

double unit_scale(const InstrumentState& s) {
  // Unit 0 is foot-lambert: 100 cd/m2 becomes 29.19. The state itself holds cd/m2, so switching
  // units loses nothing.
  return s.brightness_unit == 0 ? kFootLambertPerCandela : 1.0;
}

// Three values in 9 characters each keep a line within 38 bytes.
std::optional<std::string> three(double a, double b, double c, int max_decimals = 4) {
  auto ta = fitted(a, 9, max_decimals);
  auto tb = fitted(b, 9, max_decimals);
  auto tc = fitted(c, 9, max_decimals);
  // One value that does not fit spoils the whole triple, which measurement then reports as ER22.
  if (!ta || !tb || !tc) return std::nullopt;
  return *ta + "," + *tb + "," + *tc;
}

Reply measure_xyz(InstrumentState& s) {
  const double k = unit_scale(s);
  return measurement(s, sync_error(s), [](const ProbeState&) { return 0; },
                     [k](const ProbeState& p) { return three(p.X * k, p.Y * k, p.Z * k); });
}

// "MES" in a colour mode: the values the display shows.
std::optional<std::string> display_values(int mode, double k, const ProbeState& p) {
  // Only the luminance takes the unit factor. Chromaticity is a ratio of X, Y and Z, so the factor
  // would cancel out.
  const double lv = p.Y * k;
  const Chromaticity c = chromaticity(p.X, p.Y, p.Z);
  switch (mode) {
    case 0: return three(lv, c.x, c.y);
    case 1: {
      // Lv, T in whole kelvin, duv.
      const ColourTemperature t = colour_temperature(c.x, c.y);
      auto tl = fitted(lv, 9, 4);
      auto tt = fitted(t.T, 9, 0);
      auto td = fitted(t.duv, 9, 4);
      if (!tl || !tt || !td) return std::nullopt;
      return *tl + "," + *tt + "," + *td;
    }
    case 5: return three(lv, c.ud, c.vd);
    // Mode 7 ends up here, since measure_mes handles modes 2 to 4 and 6 before it calls this.
    default: return three(p.X * k, p.Y * k, p.Z * k);
  }
}

Reply measure_mes(InstrumentState& s) {
  const int mode = s.display_mode;
  const int common = sync_error(s);
  if (is_analyzer_mode(mode)) {
    // The analyser line carries R, B, G in that order.
    return measurement(s, common, [](const ProbeState&) { return 0; },
                       [](const ProbeState& p) { return three(p.R, p.B, p.G, 2); });
  }
  if (mode == 6) {
    int flicker = common;
    // The limit applies only to a sync given as a frequency, which is mode 4. Exactly 130.0 Hz
    // still passes, and a missing sync signal keeps its own code.
    if (!flicker && s.sync_mode == 4 && s.sync_frequency > 130.0) flicker = 51;
    return measurement(
        s, flicker,
        [](const ProbeState& p) {
          if (p.Y < 0.1) return 52;      // too dark for flicker
          if (p.fma >= 100.0) return 50;  // over 100 %
          return 0;
        },
        [](const ProbeState& p) -> std::optional<std::string> { return fixed(p.fma, 1); });
  }
  const double k = unit_scale(s);
  return measurement(s, common, [](const ProbeState&) { return 0; },
                     [mode, k](const ProbeState& p) { return display_values(mode, k, p); });
}

// "FGD": takes the waveforms of the output probes for the "FD5"/"NX5" transfer.
Reply measure_flicker(InstrumentState& s, const std::vector<std::string_view>& args) {
  if (s.display_mode != 6 || !int_arg(args, 0, 1, 20) || s.output_list.empty()) return refuse();
  // Unlike FMA, the sampled waveform works above 130 Hz: the host measures the FMA pre-check
  // at NTSC and sets the high sync back before "FGD".
  const int common = sync_error(s);
  // Even a failed capture ends the previous transfer: wave_probe goes back to 0, so NX5 is refused
  // until a new FD5, and FD5 is refused until a capture succeeds.
  s.captured_valid = !common;
  s.wave_probe = 0;
  // The waveforms are copied for all probes, so the blocks of one transfer stay consistent if a
  // probe's waveform changes meanwhile.
  for (int i = 0; i < kProbeCount; ++i) s.captured[i] = s.probes[i].waveform;
  // Firmware whose version has '1' as fifth character answers with one line; the per-probe
  // verdicts came from the FMA pre-check. Older firmware answers one line per probe.
  const bool one_line = s.version.size() >= 5 && s.version[4] == '1';
  if (one_line) {
    Reply r{line(common ? error_code(common) : "OK00"), s.measure_ms};
    return r;
  }
  // The empty string leaves just code and probe number in each good line; the samples themselves
  // follow through FD5 and NX5.
  return measurement(s, common, [](const ProbeState& p) { return p.Y < 0.1 ? 52 : 0; },
                     [](const ProbeState&) -> std::optional<std::string> { return std::string(); });
}

Reply wave_block(InstrumentState& s) {
  // wave_probe has to be 1 or more here, as 0 would index before the array. FD5 sets it, and NX5
  // refuses while it is 0.
  const std::vector<int>& w = s.captured[s.wave_probe - 1];
  std::string text = "OK00," + two_digits(s.wave_block);
  for (int i = 0; i < kWaveSamplesPerBlock; ++i) {
    // Blocks are consecutive: block 2 starts at sample 2 * kWaveSamplesPerBlock. Positions beyond
    // the captured data are sent as 0, so a block always has its full number of fields.
    std::size_t at = static_cast<std::size_t>(s.wave_block) * kWaveSamplesPerBlock + i;
    int v = at < w.size() ? w[at] : 0;
    text += ',';
    // The clamp keeps each sample at four digits or fewer and without a sign.
    text += std::to_string(std::clamp(v, 0, 9999));
  }
  return {line(text), 0};
}

Reply status_query(InstrumentState& s, const std::vector<std::string_view>& args) {
  // Limits the selector to 0 through 14, so the default branch below stands for 14 alone.
  auto which = int_arg(args, 0, 0, 14);
  if (!which || args.size() != 1) return refuse();
  switch (*which) {
    case 0: return ok(std::to_string(s.display_mode));
    case 1: return ok(std::to_string(s.sync_mode));
    case 2: return ok(fixed(s.sync_frequency, 1));
    case 3: return ok(two_digits(s.channel));
    case 4: return ok(s.channels[s.channel].id);
    case 5:
      if (s.display_mode == 6) return ok(range_text(s.fma_range));
      return ok(fixed(s.range1, 1) + "," + range_text(s.range2));
    case 6: return ok(std::to_string(s.brightness_unit));
    case 7: return ok(std::to_string(s.averaging));
    case 8: return ok(std::to_string(s.digits));
    case 9:
      // Channel 0 holds the calibration standard; a user channel the display probe's mode.
      if (s.channel == 0) return ok(std::to_string(s.cal_standard));
      return ok(std::to_string(s.channels[s.channel].status[s.display_probe - 1].cal_mode));
    case 10: return ok(attached_digits(s));
    case 11: return ok(std::to_string(s.display_probe));
    case 12: return ok(s.output_list);
    case 13: return ok(std::to_string(s.analyzer_cal_mode));
    default: {
      std::string flags;
      for (int f : s.analyzer_cal_done) flags += static_cast<char>('0' + f);
      return ok(flags);
    }
  }
}

Reply set_int(int& field, const std::vector<std::string_view>& args, long lo, long hi) {
  auto v = int_arg(args, 0, lo, hi);
  // The field is written only after both checks, so a refused command leaves the setting as it
  // was.
  if (!v || args.size() != 1) return refuse();
  field = static_cast<int>(*v);
  return ok();
}

Reply sync_setting(InstrumentState& s, const std::vector<std::string_view>& args) {
  if (args.size() != 1) return refuse();
  // A whole number from 0 to 3 selects a mode. Other numbers fall through and are read as a
  // frequency: "60" sets mode 4 at 60 Hz, while "10" is below 40 and refused.
  if (auto code = parse_int(args[0]); code && *code >= 0 && *code <= 3) {
    s.sync_mode = static_cast<int>(*code);
    return ok();
  }
  auto f = parse_number(args[0]);
  if (!f || *f < 40.0 || *f > 200.0) return refuse();
  s.sync_mode = 4;
  // Stored to one decimal: 59.94 becomes 599.4, rounds to 599 and is kept as 59.9.
  s.sync_frequency = std::round(*f * 10) / 10;
  return ok();
}

Reply output_probes(InstrumentState& s, std::string_view list) {
  // The choice is collected first, so an unknown or unattached probe refuses the command with the
  // old list intact. Order and repeats do not matter: "313" is stored as "13". An empty list is
  // accepted, and measurements are then refused.
  std::array<bool, kProbeCount> chosen{};
  for (char c : list) {
    if (c < '1' || c > '5' || !attached(s, c - '0')) return refuse();
    chosen[c - '1'] = true;
  }
  s.output_list.clear();
  for (int i = 0; i < kProbeCount; ++i) {
    if (chosen[i]) s.output_list += static_cast<char>('1' + i);
  }
  return ok();
}

Reply memory_status(const InstrumentState& s, const std::vector<std::string_view>& args) {
  auto ch = int_arg(args, 0, 0, kChannelCount - 1);
  if (!ch || args.size() != 1) return refuse();
  const MemoryStatus& m = s.channels[*ch].status[s.display_probe - 1];
  auto lv = fitted(m.ref_lv, 9, 2);
  // A luminance too long for nine characters is sent as "0" rather than failing the whole line.
  if (!lv) lv = "0";
  // The chromaticity reference travels as an integer in units of 0.0001: 0.3127 is sent as 3127.
  std::string text = std::to_string(s.display_probe) + "," + two_digits(static_cast<int>(*ch)) +
                     "," + std::to_string(m.cal_probe_sno) + "," +
                     std::to_string(m.ref_probe_sno) + "," +
                     std::to_string(std::lround(m.ref_x * 10000)) + "," +
                     std::to_string(std::lround(m.ref_y * 10000)) + "," + *lv;
  return ok(text);
}

int target_index(std::string_view word) {
  static const std::map<std::string_view, int, std::less<>> index{
      {"UWT", 0}, {"URD", 1}, {"UGR", 2}, {"UBL", 3}};
  // There is no test for an unknown word, so callers may pass only the four words of the table;
  // handle_command sees to that.
  return index.find(word)->second;
}

Reply user_target(InstrumentState& s, std::string_view word,
                  const std::vector<std::string_view>& args) {
  if (!is_lvxy_mode(s.display_mode)) return refuse();
  if (args.size() != 3) return refuse();
  auto x = parse_number(args[0]);
  auto y = parse_number(args[1]);
  auto lv = parse_number(args[2]);
  if (!x || !y || !lv) return refuse();
  // Unreadable numbers have already been answered with ER10; this is ER03 for readable ones that
  // are no real colour. 0.3127 and 0.3290 add up to 0.6417 and pass, 0.6 and 0.4 reach 1 and do
  // not.
  if (*x <= 0 || *y <= 0 || *x + *y >= 1 || *lv <= 0) return refuse(3);  // unacceptable data
  const int k = target_index(word);
  // During a user calibration the target is only parked; ETR applies it to the channel.
  if (s.user_cal_mode) {
    s.user_targets[k] = {true, *x, *y, *lv};
    return ok();
  }
  if (k != 0) return refuse();
  // Outside the calibration only the white reference of the current channel changes.
  for (char c : s.output_list) {
    MemoryStatus& m = s.channels[s.channel].status[c - '1'];
    m.ref_probe_sno = serial_number(s.probes[c - '1'].serial);
    m.ref_x = *x;
    m.ref_y = *y;
    m.ref_lv = *lv;
  }
  return ok();
}

bool is_c3_probe(int type) { return type == 2500 || type == 2501 || type == 2512 || type == 2513; }

std::string user_kind(const ProbeState& p) { return is_c3_probe(p.type) ? "5A" : "0A"; }

Reply enter(InstrumentState& s) {
  if (s.user_cal_mode) {
    // Only the white target is required, and only it reaches the channel memory below. A refusal
    // leaves the calibration open, so the host can send the target and repeat ETR.
    if (!s.user_targets[0].given) return refuse();
    for (char c : s.output_list) {
      const int i = c - '1';
      MemoryStatus& m = s.channels[s.channel].status[i];
      // The same probe is recorded as calibrated and as reference, because this calibration sets
      // both together.
      m.cal_probe_sno = m.ref_probe_sno = serial_number(s.probes[i].serial);
      m.ref_x = s.user_targets[0].x;
      m.ref_y = s.user_targets[0].y;
      m.ref_lv = s.user_targets[0].lv;
      m.cal_mode = 1;
      s.channels[s.channel].cal_data[i] =
          make_cal_data(s.probes[i].serial + "U", s.channel, i + 1, user_kind(s.probes[i]));
    }
  } else if (s.analyzer_cal_mode) {
    // White, red, green and blue must all have been measured; a single gap refuses ETR and keeps
    // the steps already done.
    for (int f : s.analyzer_cal_done) {
      if (!f) return refuse();
    }
    for (char c : s.output_list) {
      const int i = c - '1';
      MemoryStatus& m = s.channels[s.channel].status[i];
      m.cal_probe_sno = serial_number(s.probes[i].serial);
      m.cal_mode = 2;
      // Channel 0 keeps its calibration data, although its status is updated above. The "A" added
      // to the serial gives data that differ from those of a user calibration, which adds "U".
      if (s.channel != 0) {
        s.channels[s.channel].cal_data[i] =
            make_cal_data(s.probes[i].serial + "A", s.channel, i + 1, user_kind(s.probes[i]));
      }
    }
  }
  // Reached with no calibration open as well, in which case ETR changes nothing and still answers
  // OK00.
  s.user_cal_mode = 0;
  s.user_targets = {};
  s.analyzer_cal_mode = 0;
  s.analyzer_cal_done = {};
  return ok();
}

// Kind code of calibration data: characters n-4 and n-3 read as hexadecimal.
int cal_kind(const std::string& data) {
  if (data.size() < 4) return -1;
  // The last four characters are two for the kind and two for the checksum, as make_cal_data
  // writes them. An ending of "5A3F" gives 0x5A, or 90; lower-case digits are not accepted and
  // give -1.
  const char a = data[data.size() - 4], b = data[data.size() - 3];
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  if (hex(a) < 0 || hex(b) < 0) return -1;
  return hex(a) * 16 + hex(b);
}

Reply write_cal_data(InstrumentState& s, const std::vector<std::string_view>& args) {
  auto ch = int_arg(args, 0, 0, kChannelCount - 1);
  auto probe = int_arg(args, 1, 1, kProbeCount);
  if (!ch || !probe || args.size() != 2 || !attached(s, *probe)) return refuse();
  std::string data;
  bool complete = true;
  for (int i = 0; i < 5; ++i) {
    complete = complete && s.cal_piece_given[i];
    data += s.cal_pieces[i];
  }
  // The pieces are used up before the data are judged, so after an ER03 the host has to send all
  // five again. A wrong channel or probe is refused earlier and keeps them.
  s.cal_pieces = {};
  s.cal_piece_given = {};
  if (!complete || data.size() != kCalDataLength) return refuse(3);
  const int kind = cal_kind(data);
  // Channel 0 takes only kinds 0 to 2, which covers the "00" and "02" that init_derived_state
  // gives it.
  if (*ch == 0 && kind != 0 && kind != 1 && kind != 2) return refuse(3);
  if (kind >= 0x5A && kind <= 0x61 && s.model != "Kro-C3") return refuse(3);
  if (kind < 0) return refuse(3);
  s.channels[*ch].cal_data[*probe - 1] = data;
  return ok();
}

Reply cal_piece(InstrumentState& s, std::string_view command) {
  std::string_view rest = rest_after_comma(command);
  auto c = rest.find(',');
  if (c == std::string_view::npos) return refuse();
  auto index = parse_int(rest.substr(0, c));
  std::string_view piece = rest.substr(c + 1);
  if (!index || *index < 1 || *index > 5) return refuse();
  // Four pieces of up to 50 characters and a last one of up to 41 carry at most 241. Pieces may
  // come in any order, and a repeated index overwrites the earlier text.
  const std::size_t limit = *index == 5 ? 41 : 50;
  if (piece.empty() || piece.size() > limit) return refuse();
  s.cal_pieces[*index - 1] = std::string(piece);
  s.cal_piece_given[*index - 1] = true;
  return ok();
}

Reply analog_ranges(InstrumentState& s, const std::vector<std::string_view>& args) {
  const std::size_t wanted = s.display_mode == 6 ? 1 : 2;
  if (args.size() != wanted) return refuse();
  // Values are gathered here and stored after the loop, so a bad second range does not leave the
  // first one changed.
  std::array<double, 2> v{};
  for (std::size_t i = 0; i < wanted; ++i) {
    auto n = parse_number(args[i]);
    if (!n) return refuse();
    if (*n < 0.1 || *n > 99.0) return refuse(4);  // unacceptable analog range
    v[i] = *n;
  }
  if (wanted == 1) {
    s.fma_range = v[0];
  } else {
    s.range1 = v[0];
    s.range2 = v[1];
  }
  return ok();
}

}  // namespace

std::string attached_digits(const InstrumentState& s) {
  std::string d;
  for (int i = 0; i < kProbeCount; ++i) {
    if (s.probes[i].attached) d += static_cast<char>('1' + i);
  }
  return d;
}

std::string_view command_word(std::string_view command) {
  // Without a comma find returns npos, and substr then yields the whole command.
  return command.substr(0, command.find(','));
}

Reply handle_command(InstrumentState& s, std::string_view command) {
  const std::string_view word = command_word(command);
  const std::vector<std::string_view> args = arguments(command);
  // True only without any comma, so "IDO," does not count as bare and is refused.
  const bool bare = command.find(',') == std::string_view::npos;

  if (word == "COM") return set_int(s.remote_mode, args, 0, 2);
  if (word == "STR") return status_query(s, args);
  if (word == "MCH") return set_int(s.channel, args, 0, kChannelCount - 1);
  if (word == "IDO" && bare) return ok(s.model + "," + s.version);
  if ((word == "RPR" || word == "IDP") && args.size() == 1) {
    auto p = parse_int(args[0]);
    if (!p || !attached(s, *p)) return refuse();
    const ProbeState& probe = s.probes[*p - 1];
    return ok(word == "RPR" ? probe.serial : std::to_string(probe.type));
  }
  if (word == "SCS") return sync_setting(s, args);
  if (word == "MDS") return set_int(s.display_mode, args, 0, 7);
  if (word == "SNF") return set_int(s.digits, args, 0, 1);
  if (word == "FSC") return set_int(s.averaging, args, 0, 2);
  if (word == "LUS") return set_int(s.brightness_unit, args, 0, 1);
  if (word == "DPR") {
    auto p = args.size() == 1 ? parse_int(args[0]) : std::nullopt;
    if (!p || !attached(s, *p)) return refuse();
    s.display_probe = static_cast<int>(*p);
    return ok();
  }
  // The list is passed as raw text, since its digits form one field and not separate arguments.
  if (word == "OPR" && !bare) return output_probes(s, rest_after_comma(command));
  if (word == "IDS" && !bare) {
    std::string_view id = rest_after_comma(command);
    // The ID is everything after the first comma, further commas included; "IDS," with nothing
    // behind it clears the ID.
    if (id.size() > 10) return refuse();
    s.channels[s.channel].id = std::string(id);
    return ok();
  }
  if (word == "TDR") return memory_status(s, args);
  if (word == "ZRC" && bare) {
    for (ProbeState& p : s.probes) p.needs_zero_cal = false;
    return {line("OK00"), s.measure_ms};
  }
  if (word == "CAL") {
    auto on = int_arg(args, 0, 0, 1);
    if (!on || args.size() != 1) return refuse();
    if (*on == 1) {
      if (!is_analyzer_mode(s.display_mode)) return refuse();
      // Flags of colours already measured are left alone, so repeating CAL,1 does not lose
      // progress; CAL,0 and a successful ETR clear them.
      s.analyzer_cal_mode = 1;
    } else {
      s.analyzer_cal_mode = 0;
      s.analyzer_cal_done = {};
    }
    return ok();
  }
  if ((word == "WHT" || word == "RED" || word == "GRN" || word == "BLU") && bare) {
    if (!s.analyzer_cal_mode) return refuse();
    // The index matches the flag order that STR,14 reports: white, red, green, blue. The steps may
    // come in any order.
    const int k = word == "WHT" ? 0 : word == "RED" ? 1 : word == "GRN" ? 2 : 3;
    s.analyzer_cal_done[k] = 1;
    return {line("OK00"), s.measure_ms};
  }
  if (word == "UCS") {
    auto on = int_arg(args, 0, 0, 1);
    if (!on || args.size() != 1) return refuse();
    if (*on == 1) {
      // Channel 0 holds the calibration standard, so a user calibration cannot be started on it.
      if (!is_lvxy_mode(s.display_mode) || s.channel == 0) return refuse();
      s.user_cal_mode = 1;
    } else {
      s.user_cal_mode = 0;
      s.user_targets = {};
    }
    return ok();
  }
  if (word == "URD" || word == "UGR" || word == "UBL" || word == "UWT") {
    return user_target(s, word, args);
  }
  if (word == "ETR" && bare) return enter(s);
  if (word == "INI" && bare) {
    s.power_on_saved = true;
    return ok();
  }
  if (word == "MSS") {
    const bool has_standards = s.model == "Kro-B2" || s.model == "Kro-B2S" || s.model == "Kro-C3";
    if (!has_standards) return refuse();
    return set_int(s.cal_standard, args, 1, 2);
  }
  if (word == "ARS") return analog_ranges(s, args);
  if (word == "CDR") {
    auto ch = int_arg(args, 0, 0, kChannelCount - 1);
    auto p = int_arg(args, 1, 1, kProbeCount);
    if (!ch || !p || args.size() != 2 || !attached(s, *p)) return refuse();
    return ok(s.channels[*ch].cal_data[*p - 1]);
  }
  if (word == "CDG") return cal_piece(s, command);
  if (word == "CDW") return write_cal_data(s, args);
  if (word == "MES" && bare) return measure_mes(s);
  if (word == "XYZ" && bare) {
    if (!is_colour_mode(s.display_mode)) return refuse();
    return measure_xyz(s);
  }
  if (word == "FGD") return measure_flicker(s, args);
  if (word == "FD5") {
    auto p = int_arg(args, 0, 1, kProbeCount);
    // The probe must be an output probe now, not just at the time of capture. The second argument
    // has to be present, but its value is not looked at.
    if (!p || args.size() != 2 || !s.captured_valid ||
        s.output_list.find(static_cast<char>('0' + *p)) == std::string::npos) {
      return refuse();
    }
    s.wave_probe = static_cast<int>(*p);
    s.wave_block = 0;
    return wave_block(s);
  }
  if (word == "NX5" && bare) {
    // The test precedes the increment, so a request past the last block is refused without moving
    // the position.
    if (s.wave_probe == 0 || s.wave_block + 1 >= kWaveBlocks) return refuse();
    ++s.wave_block;
    return wave_block(s);
  }
  return refuse();  // "A" and every other command the instrument does not know
}

std::string make_cal_data(const std::string& serial, int channel, int probe,
                          std::string_view kind) {
  // A small linear congruential generator seeded from the identity keeps the data stable.
  std::uint32_t seed = 2166136261u;
  for (char c : serial) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  // The channel steps by 131 while the probe part stays between 7 and 35, so no two pairs share a
  // value: channel 1, probe 2 gives 145.
  seed ^= static_cast<std::uint32_t>(channel * 131 + probe * 7);
  static const char* hex = "0123456789ABCDEF";
  std::string data;
  data.reserve(kCalDataLength);
  while (data.size() < kCalDataLength - 4) {
    seed = seed * 1664525u + 1013904223u;
    // Takes bits 24 to 27, as the low bits of such a generator repeat after short periods.
    data += hex[(seed >> 24) & 0xF];
  }
  // A kind of any other length falls back to "00", which keeps the total at kCalDataLength, the
  // length CDW insists on.
  data += kind.size() == 2 ? std::string(kind) : std::string("00");
  unsigned sum = 0;
  for (char c : data) sum += static_cast<unsigned char>(c);
  // The checksum is the sum of the character codes so far, modulo 256, as two hexadecimal digits:
  // a sum of 0x2F4C ends the data with "4C".
  data += hex[(sum >> 4) & 0xF];
  data += hex[sum & 0xF];
  return data;
}

std::vector<int> make_waveform(double mean, double fma_percent, double hz) {
  std::vector<int> w(kWaveSamples);
  const double amplitude = mean * fma_percent / 100.0;
  const double two_pi = 6.283185307179586;
  for (std::size_t n = 0; n < w.size(); ++n) {
    // The rate is 512 samples per second, so 30 Hz repeats about every 17 samples. A mean of 2000
    // with 10 percent swings between 1800 and 2200.
    const double v = mean + amplitude * std::sin(two_pi * hz * static_cast<double>(n) / 512.0);
    w[n] = std::clamp(static_cast<int>(std::lround(v)), 0, 9999);
  }
  return w;
}

// Run it once the probes are configured: it overwrites the factory status and the calibration data
// of every channel for each attached probe. Unattached probes are skipped, and the status of the
// user channels is not touched.
void init_derived_state(InstrumentState& s) {
  for (int i = 0; i < kProbeCount; ++i) {
    ProbeState& p = s.probes[i];
    if (!p.attached) continue;
    const long sno = serial_number(p.serial);
    MemoryStatus& factory = s.channels[0].status[i];
    factory.cal_probe_sno = factory.ref_probe_sno = sno;
    factory.ref_x = 0.3127;
    factory.ref_y = 0.3290;
    factory.ref_lv = 100.0;
    factory.cal_mode = 0;
    s.channels[0].cal_data[i] = make_cal_data(p.serial, 0, i + 1, is_c3_probe(p.type) ? "02" : "00");
    for (int c = 1; c < kChannelCount; ++c) {
      s.channels[c].cal_data[i] = make_cal_data(p.serial, c, i + 1, user_kind(p));
    }
    // A configured waveform is kept, and only an empty one is generated. That has to happen before
    // the resize, because back() needs at least one sample.
    if (p.waveform.empty()) p.waveform = make_waveform(2000.0, p.fma, 30.0);
    // A short waveform is extended with its last sample, and a long one is cut, so each attached
    // probe ends up with exactly kWaveSamples.
    p.waveform.resize(kWaveSamples, p.waveform.back());
  }
}

}  // namespace krosim
