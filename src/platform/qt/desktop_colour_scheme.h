#pragma once
// The desktop's light or dark preference. GNOME (42 and later) and KDE
// Plasma (5.24 and later) state it through the desktop portal's setting
// org.freedesktop.appearance color-scheme (0 no preference, 1 dark, 2
// light) and signal each change; elsewhere, and while the portal says
// nothing, GTK's and KDE's own settings tell (platform/linux/toolkit_colour_scheme.h).
//
// The portal is asked without waiting: the answer comes from the event loop,
// and a portal that does not answer within a bound (none runs, or it is
// still starting) leaves the toolkits' settings in force.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "platform/platform.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace quorel {

class DesktopColourScheme : public QObject {
    Q_OBJECT
public:
    // Reads the toolkits' settings and asks the portal on the session bus.
    DesktopColourScheme();
    ~DesktopColourScheme() override;

    ColourScheme current() const;
    // Runs after each change of current(). A later call replaces it.
    void watch(std::function<void(ColourScheme)> changed);

private slots:
    // The portal's SettingChanged(group, key, value). QtDBus of Qt 6.4 finds
    // no slot of the signal's own arguments, whose last is a variant: the
    // message is read here.
    void settingChanged(const QDBusMessage& signal);

private:
    void ask(const QString& method);
    void answered(QDBusPendingCallWatcher* call, const QString& method);
    // The portal's value, or nothing to leave it to the toolkits.
    void portalSays(std::optional<ColourScheme> scheme);
    void update();

    ColourScheme toolkit_ = ColourScheme::NoPreference;
    std::optional<ColourScheme> portal_;
    ColourScheme current_ = ColourScheme::NoPreference;
    bool changedSinceAsked_ = false;
    std::function<void(ColourScheme)> changed_;
};

}  // namespace quorel
