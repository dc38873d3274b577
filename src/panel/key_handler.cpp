// The list's key handler: Enter and Esc, the edit keys, and the save of the
// shown menu after every handled key; the context menu feeds the same handler.
#include <QAction>

#include <string_view>

#include "panel/user_form.h"

namespace quorel {

namespace {

bool isEditKey(char key) { return std::string_view("+-=_|").find(key) != std::string_view::npos; }

// Clears the flag however the handler ends, a failure included: a stuck
// flag would keep the panel from ever rolling away on a change of activation.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

}  // namespace

void TUserForm::ListBox1KeyPress(char& Key) {
    const BusyScope busy(FBusy);
    int a = ListBox1->ItemIndex();
    if ((0 <= a && a <= ListBox1->rowCount() - 1) || Key == '_') {
        if (Key == 13) {
            RunSelected();
        } else if (Key == 27) {
            RollUp("");
        } else if (isEditKey(Key)) {
            EditKey(Key, a);
        }
        a = SaveMenu(a);
    }
    ListBox1->setItemIndex(a);
}

void TUserForm::PopupMenu1Click(QAction* Sender) {
    char key = 0;
    if (Sender == Change1)
        key = '=';
    else if (Sender == Add1)
        key = '+';
    else if (Sender == Delete1)
        key = '-';
    else if (Sender == Addbelow1)
        key = '_';
    else if (Sender == Workdirectory1)
        key = '|';
    else
        return;
    ListBox1KeyPress(key);
}

}  // namespace quorel
