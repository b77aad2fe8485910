#pragma once

class QWidget;
class WorkingLabel;

// What the share dialog's send flows drive: its strip, its three controls
// and its closing. The flows hold the host widget weakly: a flow that
// outlives a closed dialog (a PDF already on its way) touches no UI.
class ShareSendHost
{
public:
    virtual ~ShareSendHost() = default;

    // The dialog itself.
    virtual QWidget *hostWidget() = 0;
    // The busy and progress strip (hgLoading).
    virtual WorkingLabel *hgLoading() const = 0;
    // Shown: visible and taking part in the layout; hidden: neither.
    virtual void setStripShown(bool shown) = 0;
    virtual void setListEnabled(bool enabled) = 0; // rList
    virtual void setHeaderButtonEnabled(bool enabled) = 0; // btnSearch
    virtual void setShareEnabled(bool enabled) = 0; // btnBarShare
    // Closes the dialog, taking it off the pop-up stack.
    virtual void closeShare() = 0;
};
