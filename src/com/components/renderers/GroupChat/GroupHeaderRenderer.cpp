#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "ui/Stage.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr struct
{
    const char *density;
    GroupHeaderRenderer::Metrics metrics;
} kMetrics[] {
    { "LOW", { 28, 20, 10, 10, 13, 3, 5, 1, ReadableSize::LOW_TARGET_PX } },
    { "MEDIUM", { 32, 22, 10, 15, 20, 5, 10, 1 } },
    { "HIGH", { 32, 22, 10, 15, 20, 5, 10, 1 } },
    { "VERY_HIGH", { 40, 24, 15, 15, 20, 5, 10, 1 } },
    { "VERY_VERY_HIGH", { 48, 30, 20, 20, 30, 10, 10, 2 } },
};

QFont calibri(int px, bool bold = false)
{
    QFont f(QStringLiteral("calibri"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

// Names are compared exactly, case included. An unknown density falls back to index 2, so the HIGH
// row must stay third in the table.
GroupHeaderRenderer::Metrics GroupHeaderRenderer::metricsFor(const QString &density)
{
    for (const auto &entry : kMetrics)
        if (density == QLatin1String(entry.density))
            return entry.metrics;
    return kMetrics[2].metrics; // "HIGH", the model's default
}

QString GroupHeaderRenderer::countTextFor(const QVariantMap &record)
{
    // A missing or non-numeric Count converts to 0, which reads "0 of 100".
    return QString::number(record.value(QStringLiteral("Count")).toLongLong()) + OUT_OF;
}

GroupHeaderRenderer::GroupHeaderRenderer(QWidget *parent)
    : ListItemRenderer(parent)
    , m_metrics(metricsFor(AppModel::getInstance().deviceRes))
{
    setObjectName(QStringLiteral("GroupHeaderRenderer"));
    // The shadow fades into whatever the list lies on.
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const Metrics &m = m_metrics;

    m_content = new QWidget(this);
    m_title = new QLabel(m_content);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(calibri(m.titleFont));
    m_title->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));

    m_count = new QPushButton(m_content);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setFlat(true);
    m_count->setFocusPolicy(Qt::NoFocus);
    m_count->setFont(calibri(m.countFont));
    m_count->setMinimumHeight(m.countLeast);
    m_count->setStyleSheet(QStringLiteral("QPushButton { color: #7D7B7B; background: transparent; "
                                          "border: none; padding: %1px; }"
                                          "QPushButton:pressed { background: #%2; }")
                               .arg(m.countMargin)
                               .arg(PRESSED_COLOR, 6, 16, QLatin1Char('0')));
    connect(m_count, &QPushButton::clicked, this, &GroupHeaderRenderer::onShowAllClick);

    m_rule = new QWidget(m_content);
    m_rule->setObjectName(QStringLiteral("rule"));
    m_rule->setFixedHeight(m.rule);
    m_rule->setAutoFillBackground(true);
    QPalette rulePal = m_rule->palette();
    rulePal.setColor(QPalette::Window, QColor::fromRgb(RULE_COLOR));
    m_rule->setPalette(rulePal);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(m.gap);
    line->addWidget(m_title, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(m_count, 0, Qt::AlignVCenter);

    auto *ruleLine = new QHBoxLayout;
    ruleLine->setContentsMargins(RULE_INSET, 0, RULE_INSET, 0);
    ruleLine->addWidget(m_rule);

    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(m.gap);
    content->addLayout(line);
    content->addLayout(ruleLine);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m.sides, m.top, m.sides, m.bottom + SHADOW);
    layout->setSpacing(0);
    layout->addWidget(m_content);

    setData(QVariant());
}

GroupHeaderRenderer::~GroupHeaderRenderer() = default;

void GroupHeaderRenderer::setData(const QVariant &data)
{
    // Any map counts as bound, even one without Count. Otherwise the content is hidden, but the
    // row keeps its height and its painted card.
    const bool bound = data.isValid() && data.canConvert<QVariantMap>();
    m_bound = bound;
    m_title->setText(bound ? QString(TITLE) : QString());
    m_count->setText(bound ? countTextFor(data.toMap()) : QString());
    m_content->setVisible(bound);
    updateGeometry();
    update();
}

QString GroupHeaderRenderer::titleText() const
{
    return m_title->text();
}

QString GroupHeaderRenderer::countText() const
{
    return m_count->text();
}

void GroupHeaderRenderer::onShowAllClick() { }

int GroupHeaderRenderer::heightForWidth(int) const
{
    const Metrics &m = m_metrics;
    const int line = std::max({ QFontMetrics(m_title->font()).height(),
        QFontMetrics(m_count->font()).height() + 2 * m.countMargin, m.countLeast });
    return m.top + m.bottom + SHADOW + line + m.gap + m.rule;
}

QSize GroupHeaderRenderer::sizeHint() const
{
    const Stage *stage = Stage::of(this);
    const int w = stage && stage->width() > 0 ? stage->width() : 480;
    return { w, heightForWidth(w) };
}

void GroupHeaderRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int foot = height() - SHADOW;
    p.fillRect(QRect(0, 0, width(), foot), Qt::white);
    // The row sits on the list like a card: a shadow fading downwards.
    QLinearGradient shade(0, foot, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 60));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, foot, width(), SHADOW), shade);
}
