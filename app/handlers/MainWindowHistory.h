#pragma once
#include <QList>
#include <QString>
#include <memory>

class TForm1;
struct ServiceRecord;
namespace history {
class Keeper;
struct RowDifference;
}

// The machine in hand and its history: the point a read-all, compare, write-all or apply
// leaves; a point's values taken into the table as one undo step, nothing sent.
class MachineHistory {
 public:
  explicit MachineHistory(TForm1& form);
  ~MachineHistory();
  void KeepPoint(ServiceRecord& record);
  void TakeValues(const QList<history::RowDifference>& rows);
  // The name the options dialog gives the machine on the port (at start: the one kept for
  // the port); empty for none.
  QString GivenName() const;
  // The given name, else the set's default.
  QString MachineInHand() const;
  // The given name beside the control line; none hides it.
  void ShowMachineName();

 private:
  TForm1& f_;
  std::unique_ptr<history::Keeper> keeper_;
};
