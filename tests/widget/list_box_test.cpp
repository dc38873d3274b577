// The list's rows keep the bytes they were given, and the ways of adding a
// row that would lose them are out of reach.
#include "panel/list_box.h"

#include <gtest/gtest.h>

#include <QListWidgetItem>
#include <QString>
#include <string>
#include <vector>

#include "panel/user_form.h"
#include "strip/about_form.h"

namespace quorel {
namespace {

template <class List>
concept QtRowsReachable = requires(List& list) {
    list.addItem(QString());
    list.insertItem(0, QString());
};
static_assert(QtRowsReachable<QListWidget>);
static_assert(!QtRowsReachable<TListBox>, "rows added by Qt's calls would be saved as separators");

// The forms' Show/Close/Height are their own; Qt's calls of the same name
// but for case are out of reach from outside the form.
// clang-format 14 and 19 lay out a short requires expression each its own way.
// clang-format off
template <class Form>
concept QtShowReachable = requires(Form& form) {
    form.show();
};
template <class Form>
concept QtCloseReachable = requires(Form& form) {
    form.close();
};
template <class Form>
concept QtHeightReachable = requires(const Form& form) {
    form.height();
};
// clang-format on
static_assert(QtShowReachable<QWidget> && QtCloseReachable<QWidget> && QtHeightReachable<QWidget>);
static_assert(!QtShowReachable<TUserForm> && !QtCloseReachable<TUserForm>);
static_assert(!QtHeightReachable<TUserForm>);
static_assert(!QtShowReachable<TAboutForm> && !QtCloseReachable<TAboutForm>);

TEST(ListBox, RowsReadBackTheBytesTheyWereGiven) {
    TListBox list;
    const std::vector<std::string> rows = {"Editor", "", std::string("caf\xe9", 4), "Notes"};
    list.setRows(rows);
    EXPECT_EQ(list.rows(), rows);
    list.insert(1, "Shell");
    list.append("Last");
    EXPECT_EQ(list.rows(), (std::vector<std::string>{"Editor", "Shell", "",
                                                     std::string("caf\xe9", 4), "Notes", "Last"}));
}

TEST(ListBox, ARowMadeByQtReadsBackAsItsShownText) {
    // A separator is an empty text; a row made through Qt must not turn into one.
    TListBox list;
    list.append("Editor");
    new QListWidgetItem(QString::fromUtf8("Caf\xc3\xa9"), &list);  // the list owns it
    EXPECT_EQ(list.rows(), (std::vector<std::string>{"Editor", "Caf\xc3\xa9"}));
}

}  // namespace
}  // namespace quorel
