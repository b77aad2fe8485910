#include "com/model/AppModel.h"

#include "clock/Clock.h"
#include "com/model/icon/IconDrawing.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include <stdexcept>

namespace {

// Packaged pictures; the icon catalogues ship them with their sets.
// Rendered from their drawings: reading a picture file would scan Qt's image
// plug-ins first, which the first paint would wait for.
constexpr QLatin1StringView GROUP_ICON_DRAWING { "groupIcon.svg" };
constexpr QLatin1StringView OTHER_ICON_DRAWING { "otherIcon.svg" };
constexpr int GROUP_ICON_SIZE = 144;
constexpr int OTHER_ICON_SIZE = 72;

bool s_constructed = false;

} // namespace

AppModel::AppModel(const Token *token)
    : AppModel(checkConstruction(token))
{
}

AppModel::AppModel(Checked)
    : SelectedDate(Clock::now())
    , gcmLib(new GCM(this))
{
    s_constructed = true;
    if (!voiceInput)
        voiceInput = new VoiceInput(this);
}

const QImage &AppModel::groupIcon() const
{
    std::call_once(m_groupIconDrawn,
        [this] { m_groupIcon = IconDrawing::render(GROUP_ICON_DRAWING, GROUP_ICON_SIZE); });
    return m_groupIcon;
}

const QImage &AppModel::otherIcon() const
{
    std::call_once(m_otherIconDrawn,
        [this] { m_otherIcon = IconDrawing::render(OTHER_ICON_DRAWING, OTHER_ICON_SIZE); });
    return m_otherIcon;
}

const AppModel::Token &AppModel::ownToken()
{
    static const Token token;
    return token;
}

AppModel::Checked AppModel::checkConstruction(const Token *token)
{
    if (token != &ownToken() || s_constructed)
        throw std::logic_error(INSTANCE_ERROR.data());
    return {};
}

AppModel &AppModel::getInstance()
{
    // Lives until the process ends: components and native callbacks may reach
    // it until the very last moment, and nothing resets it as a whole.
    static AppModel *const instance = new AppModel(&ownToken());
    return *instance;
}

GCM *AppModel::renewGcmLib()
{
    if (gcmLib)
        m_retiredGcm.append(gcmLib);
    gcmLib = new GCM(this);
    m_retiredGcm.removeIf([](const QPointer<GCM> &retired) {
        if (!retired)
            return true;
        if (retired->hasEventListeners())
            return false;
        retired->deleteLater();
        return true;
    });
    return gcmLib;
}

void AppModel::prunePopups()
{
    popupArray.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
}

void AppModel::pushPopup(QWidget *popup)
{
    prunePopups();
    if (!popup)
        return;
    for (const auto &p : std::as_const(popupArray)) {
        if (p.data() == popup)
            return; // already open
    }
    popupArray.append(popup);
}

void AppModel::removePopup(QWidget *popup)
{
    popupArray.removeIf(
        [popup](const QPointer<QWidget> &p) { return p.isNull() || p.data() == popup; });
}

void AppModel::clearPopups()
{
    popupArray.clear();
}

bool AppModel::hasPopups() const
{
    return topPopup() != nullptr;
}

QWidget *AppModel::topPopup() const
{
    for (auto it = popupArray.crbegin(); it != popupArray.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return nullptr;
}

QString AppModel::topPopupName() const
{
    const QWidget *top = topPopup();
    return top ? top->objectName() : QString();
}

QString AppModel::bottomPopupName() const
{
    for (const auto &p : popupArray) {
        if (p)
            return p->objectName();
    }
    return QString();
}
