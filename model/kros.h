// CKros: the instruments configured on one root, by position, by ID or by number, their renaming,
// and the two-phase measurement that starts every instrument before it reads any reply, so that
// all of them measure the same display at the same moment.
//
// Entries are keyed by the ID each instrument had when it was entered (its default ID "KROn"), in
// descending order of the keys' code units, so that the default keys run "KRO5" ... "KRO1". Keys do
// not follow later renames: an instrument is found under its key and under its current ID.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <array>
#include <functional>
#include <memory>

#include "TintraSrvr.h"
#include "model/kro.h"
#include "model/kro_alias_id.h"
#include "object/automation_collection.h"

namespace tintra {

// Keys in descending order of their 16-bit code units, no locale.
class CKros : public AutomationCollection<CKros, IKros, &IID_IKros, &CLSID_Kros, IKro, std::greater<IdText>> {
 public:
  static constexpr ServerDetail kIdNotFound = ServerDetail::kInvalidKroId;
  static constexpr ServerDetail kNumberNotFound = ServerDetail::kInvalidKroNumber;

  // A collection belongs to a root and its ID table: one without a table is refused (E_INVALIDARG).
  HRESULT FinalConstruct();

  // IKros (Item, _NewEnum, Count and ItemOfNumber come from the collection helper).
  // Starts a measurement on every configured instrument, even after one has failed; the lowest
  // number's failure is returned and the collection stays as it was. All started: pending.
  STDMETHOD(SendMsr)() override;
  // Reads the measurement of every instrument that was started and still owes its reply; an
  // instrument whose start or receipt failed is skipped. The lowest number's failure is returned
  // and the measurement stays pending; all received: idle. 400/401 when nothing is pending.
  STDMETHOD(ReceiveMsr)() override;
  // Gives number `KroNumberVal` (1 to 5, configured or not) the ID `KroIDVal`, which no number may
  // hold yet (its own included). The default IDs of other numbers are not refused as such.
  STDMETHOD(SetKroID)(LONG KroNumberVal, BSTR KroIDVal) override;

  // Enters `kro` under its current ID and takes a reference; when the ID cannot be read, that
  // failure is returned and nothing is added.
  HRESULT AddKro(IKro* kro) { return AddUnderCurrentId(kro); }
  // The instrument of number `number` (1 to 5), for the measurement halves.
  void SetKroObj(LONG number, ComObject<CKro>* kro);

  // For tests: the result of each number's last start or receipt, and whether one is pending.
  HRESULT SendResult(LONG number) const { return SendResults[number - 1]; }
  bool IsMeasurePending() const { return MeasurePending; }

 protected:
  explicit CKros(std::shared_ptr<CKroAliasID> table);
  ~CKros() = default;

 private:
  // The first failure, scanning numbers 1 to 5; S_OK when there is none.
  HRESULT FirstFailure() const;

  std::shared_ptr<CKroAliasID> KroAliasTable;
  std::array<HRESULT, kKroCount> SendResults{};
  // The same instruments as the map, by number. Counted, so that a slot never outlives its
  // instrument whatever the map does.
  std::array<ObjectPtr<CKro>, kKroCount> KroObjs;
  // Started and its reply not yet read: a second ReceiveMsr after a partial failure must not wait
  // for a reply that was already taken.
  std::array<bool, kKroCount> AwaitingReply{};
  bool MeasurePending = false;
};

}  // namespace tintra
