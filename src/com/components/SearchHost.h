#pragma once

#include "com/model/AppModel.h"

class QWidget;

// What a header offers the search bar and the voice control it holds: the
// app's state and the way back to its normal look. Both reach it as the
// nearest header above them, so moving them into another header is all it
// takes to change whom they call.
class SearchHost
{
public:
    virtual ~SearchHost() = default;

    // Hides the search bar (emptying its text) and the voice control, and
    // shows the header's own title and buttons again.
    virtual void unLoadSearch() = 0;

    AppModel &oApp = AppModel::getInstance();

    // The nearest host among the widget's ancestors, or nullptr.
    static SearchHost *hostOf(const QWidget *widget);
};
