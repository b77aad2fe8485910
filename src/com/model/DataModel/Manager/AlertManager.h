#pragma once

#include <QLatin1StringView>

// The alarm refresh: re-arms the alarm rows flagged as over, selects the
// active alarms into AppModel.arrAlerts in ascending RemindAt, empties the
// alert database's hand-off table and raises the AppModel event "GetAlerts",
// on which the application object hands the alarms to the native alarm
// service. Runs at start-up and after every alarm write and delete outside
// note editing.
//
// Operations return nothing; the object may be dropped right after the call.
class AlertManager
{
public:
    static constexpr QLatin1StringView TOAST_PREFIX { "AlertManager Error..." };

    // The full refresh: advance step, then selection and hand-off.
    void getAlerts();
    // The selection and hand-off alone.
    void setAlerts();
};
