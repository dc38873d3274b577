#pragma once
// The list under a command field that offers the installed applications
// matching what the user types, each with its icon and name, eight rows at
// a time, below the field's dialog. Choosing one
// (a click, or Down and Return) puts its command line into the field; typing
// on without choosing keeps what was typed, and Return with no row chosen is
// the dialog's Return. The search runs on a worker thread: the field never
// waits for the desktop entries to be read.

#include <QAbstractListModel>
#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gio/desktop_application.h"

class QCompleter;
class QLineEdit;

namespace quorel {

// The applications offered, for the completer's popup: the name shown, the
// icon beside it (found in the icon theme when first drawn), the command
// line put into the field.
class ApplicationListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setApplications(std::vector<gio::DesktopApplication> applications);
    const std::vector<gio::DesktopApplication>& applications() const { return applications_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<gio::DesktopApplication> applications_;
    mutable std::vector<QIcon> icons_;
    mutable std::vector<bool> iconsFound_;
};

class ApplicationCompleter : public QObject {
    Q_OBJECT
public:
    using Search = std::function<std::vector<gio::DesktopApplication>(const std::string&)>;
    // Offers applications under `field` (and is owned by it).
    explicit ApplicationCompleter(QLineEdit* field, Search search = {});

    QCompleter* completer() const { return completer_; }
    const ApplicationListModel& offered() const { return *model_; }
    // Puts the results of a search for `typed` in the list, when `typed` is
    // still what the field holds: what the worker's answer does on this thread.
    void offer(const QString& typed, std::vector<gio::DesktopApplication> found);

signals:
    // The list was brought up to date for `typed` (shown, or hidden when
    // nothing matched).
    void offersChanged(const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookUp(const QString& typed);
    // Where the list goes, in the field's coordinates, for the completer.
    QRect placeOfList() const;
    void fitListToRows();
    QLineEdit* field_;
    Search search_;
    ApplicationListModel* model_;
    QCompleter* completer_;
};

}  // namespace quorel
