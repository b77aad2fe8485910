#include "com/components/popups/voice/ListenInSearchPopup.h"

#include "com/components/popups/voice/ListenInClueTab.h"
#include "ui/UiRegistry.h"

struct ListenInSearchPopup::Private
{
};

void ListenInSearchPopup::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) -> Popup * {
        auto *popup = new ListenInSearchPopup;
        const QVariantMap map = data.toMap();
        popup->resultArr = map.value(QStringLiteral("resultArr")).toList();
        popup->screenName = map.value(QStringLiteral("screenName")).toString();
        return popup;
    });
}

ListenInSearchPopup::ListenInSearchPopup(QWidget *parent)
    : Popup(QString(NAME), parent)
    , d(std::make_unique<Private>())
    , m_clue(std::make_unique<ListenInClueTab>(*this))
{
}

ListenInSearchPopup::~ListenInSearchPopup() = default;

void ListenInSearchPopup::centerPopup() { }

void ListenInSearchPopup::updateLayout(const QSize &stageSize)
{
    resize(stageSize);
}

void ListenInSearchPopup::FetchRecommendations()
{
    m_clue->FetchRecommendations();
}

void ListenInSearchPopup::selectSearchTab() { }
void ListenInSearchPopup::selectClueTab() { }
void ListenInSearchPopup::selectActionsTab() { }
void ListenInSearchPopup::showClueRows(const QVariantList &) { }
void ListenInSearchPopup::clearItems() { }
void ListenInSearchPopup::onOpened() { }
void ListenInSearchPopup::onClosed() { }
