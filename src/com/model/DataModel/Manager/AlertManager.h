#pragma once

#include <QLatin1StringView>

// The alarm refresh: re-arms the alarm rows flagged as over, selects the
// active alarms into AppModel.arrAlerts in ascending RemindAt and raises the
// AppModel event "GetAlerts", on which the application object replaces the
// alert database's hand-off table with them and hands them to the native
// alarm service. The table keeps the last hand-off's rows until then. Runs
// at start-up and after every alarm write and delete outside note editing.
//
// A flagged row (Alerts.isDeleted 1, Status "Active") of a live item under a
// live note moves to its next occurrence, stepped from today by the item's
// repeat option at the row's old time of day; every such row moves in the one
// refresh. A flagged row whose series ended before today is retired (Status
// RETIRED_STATUS) so that it is neither handed over nor read again. The
// alarms of deleted items, or of items of deleted notes, are never re-armed
// nor handed over.
//
// Each statement's failure shows TOAST_PREFIX followed by the error text and
// ends the refresh without "GetAlerts", so the device keeps its alarms; so
// does an alert database whose hand-off table cannot be reached.
//
// Operations return nothing; the object may be dropped right after the call.
class AlertManager
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "AlertManager Error..." };
    // Status of the alarms handed over.
    static constexpr QLatin1StringView ACTIVE_STATUS { "Active" };
    // Status of a flagged alarm whose series has ended.
    static constexpr QLatin1StringView RETIRED_STATUS { "Ended" };
    // Error text when the alert database cannot be reached at all.
    static constexpr QLatin1StringView NO_ALERT_DATABASE { "the alert database is not open" };

    // The full refresh: advance step, then selection and hand-off.
    void getAlerts();
    // The selection and hand-off alone.
    void setAlerts();
};
