#pragma once

#include "com/model/DataModel/NoteShareHistory.h"

#include <QLatin1StringView>
#include <QString>

class QWidget;

// How a screen starts the retrieval of a received note: the download pop-up
// opened by name, modal, over the screen; refused with a toast while another
// retrieval runs, so two merges never share one transaction.
class SharedNoteDownload
{
public:
    static constexpr QLatin1StringView MERGE_RUNNING = NoteShareHistory::MERGE_RUNNING;

    // The bus message that asks for it: Action "OPEN_DOWNLOAD_POPUP", Mode
    // "START_SHARE_DOWNLOAD".
    static bool isRequest(const QString &action, const QString &mode);

    // False when refused.
    static bool open(QWidget *owner, const QString &sharedID, const QString &sharedNoteID);
};
