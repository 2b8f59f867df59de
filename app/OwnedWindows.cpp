/*
 * Finds the options, transfer and print windows among the owner widget's direct children. Each
 * getter returns null while no such window exists.
 */
#include "app/OwnedWindows.h"

#include <QWidget>

#include "i18n/ui/TForm2.h"
#include "link/ui/TForm3.h"
#include "print/ui/TForm4.h"

namespace {

template <typename Window>
Window* Owned(const QWidget& owner) {
  // Only direct children count, so a window of that type nested deeper in the owner's tree is not
  // returned.
  return owner.findChild<Window*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

TForm2* OwnedWindows::Options() const { return Owned<TForm2>(owner_); }
TForm3* OwnedWindows::Transfer() const { return Owned<TForm3>(owner_); }
TForm4* OwnedWindows::Print() const { return Owned<TForm4>(owner_); }
