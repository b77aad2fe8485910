#include "com/components/popups/voice/ListenInClueTab.h"

#include "com/components/popups/voice/ListenInSearchPopup.h"

struct ListenInClueTab::Walk
{
};

ListenInClueTab::ListenInClueTab(ListenInSearchPopup &popup)
    : m_popup(&popup)
{
}

ListenInClueTab::~ListenInClueTab() = default;

void ListenInClueTab::clearResults() { }
void ListenInClueTab::startLookUp() { }
void ListenInClueTab::FetchRecommendations() { }
void ListenInClueTab::onRecommendations() { }
void ListenInClueTab::onOptionSelected(const QString &) { }
void ListenInClueTab::onSelectedNote() { }
void ListenInClueTab::attachTapped() { }

bool ListenInClueTab::isAttaching() const
{
    return false;
}

bool ListenInClueTab::stepAttach()
{
    return false;
}
