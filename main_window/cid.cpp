#include "cid.h"

#include "arrival_timer.h"
#include "fixed_frame.h"
#include "one_line_validator.h"
#include "serial_link.h"
#include "traffic_pane.h"
#include "window_geometry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

using namespace Qt::StringLiterals;

// The receive pane's frame ends before a busy line's arrival is cut (see TrafficPane::kFrameMs).
static_assert(std::chrono::milliseconds(TrafficPane::kFrameMs) < ArrivalTimer::kCap);

namespace {

// "MS UI Gothic" where it is installed, else a Japanese Gothic that is, so that the captions
// never render as boxes.
QFont windowFont()
{
    QFont font;
    font.setFamilies({u"MS UI Gothic"_s, u"IPAGothic"_s, u"IPAPGothic"_s, u"Noto Sans CJK JP"_s,
                      u"VL Gothic"_s, u"TakaoGothic"_s});
    font.setPointSize(9);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CID::CID(const DialSequencer::Periods &periods, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_rx1Pane(new TrafficPane(Rx1, this))
    , m_tx1Pane(new TrafficPane(Tx1, this))
    , Tx1Port(new QLineEdit(u"3"_s, this))
    , Label3(new QLabel(u"COMポート"_s, this))
    , Tx1Number(new QLineEdit(u"0120-000-000"_s, this))
    , Label1(new QLabel(u"発信番号"_s, this))
    , dial1(new QPushButton(u"発信"_s, this))
    , hang1(new QPushButton(u"停止"_s, this))
    , m_link(new SerialLink(
          Rx1, Tx1, [this] { return Tx1Port->text(); }, this))
    , m_sequencer(new DialSequencer(*m_link, [this] { return Tx1Number->text(); }, periods, this))
{
    setWindowTitle(u"Korvane"_s);
    Tx1Number->setValidator(new OneLineValidator(Tx1Number));
    setWindowIcon(icon());
    setFont(windowFont());
    setFixedSize(WindowGeometry::pixels(WindowGeometry::kWindow, logicalDpiX()));

    Rx1.setObjectName(u"Rx1"_s);
    Tx1.setObjectName(u"Tx1"_s);
    const std::pair<QWidget *, const char16_t *> names[] = {
        {m_rx1Pane, u"Rx1"},       {m_tx1Pane, u"Tx1"}, {Tx1Port, u"Tx1Port"}, {Label3, u"Label3"},
        {Tx1Number, u"Tx1Number"}, {Label1, u"Label1"}, {dial1, u"dial1"},     {hang1, u"hang1"}};
    // Each control stands where the window's geometry places its name.
    for (const auto &[control, name] : names) {
        control->setObjectName(QString::fromUtf16(name));
        control->setGeometry(WindowGeometry::pixels(WindowGeometry::twipsOf(name), logicalDpiX()));
    }

    // Screen readers name a field after the label that has it as buddy, and a pane only by
    // what it is told.
    Label3->setBuddy(Tx1Port);
    Label1->setBuddy(Tx1Number);
    m_rx1Pane->setAccessibleName(u"受信"_s);
    m_rx1Pane->setAccessibleDescription(u"機器から受け取った内容"_s);
    m_tx1Pane->setAccessibleName(u"送信"_s);
    m_tx1Pane->setAccessibleDescription(u"機器へ送った内容"_s);

    setTabOrder(m_rx1Pane, dial1);
    setTabOrder(dial1, Tx1Port);
    setTabOrder(Tx1Port, m_tx1Pane);
    setTabOrder(m_tx1Pane, Tx1Number);
    setTabOrder(Tx1Number, hang1);

    connect(dial1, &QPushButton::clicked, m_sequencer, &DialSequencer::dial1Click);
    connect(hang1, &QPushButton::clicked, m_sequencer, &DialSequencer::hang1Click);
    connect(m_sequencer, &DialSequencer::failed, this, &CID::report);
    connect(m_link, &SerialLink::lineLost, this, &CID::report);
    connect(m_link, &SerialLink::unguarded, this, &CID::report);
}

CID::~CID()
{
    // The logs are members, which die before the window's children would: what reads or writes
    // them goes first.
    delete m_sequencer;
    delete m_link;
    delete m_rx1Pane;
    delete m_tx1Pane;
}

QIcon CID::icon()
{
    // The icons live in a static library, whose resources register only on request.
    Q_INIT_RESOURCE(icons);
    QIcon icon;
    icon.addFile(u":/icons/korvane-16.xpm"_s, QSize(16, 16));
    icon.addFile(u":/icons/korvane-32.xpm"_s, QSize(32, 32));
    return icon;
}

void CID::closeEvent(QCloseEvent *event)
{
    // The window goes away whatever happens.
    const Failure failure = m_link->end1com();
    m_sequencer->end();
    event->accept();
    if (!failure)
        return;
    // The user who closed the window is there to read why the line may still be up, before the
    // window goes.
    if (m_endingFromOutside)
        qWarning("%s", qUtf8Printable(*failure));
    else
        QMessageBox::warning(this, windowTitle(), *failure);
}

void CID::endFromOutside()
{
    m_endingFromOutside = true;
    close();
}

void CID::showEvent(QShowEvent *event)
{
    // The native window exists by now and is not yet mapped, which is when window managers read
    // its hints.
    if (!event->spontaneous())
        offerMoveAndCloseOnly(windowHandle());
    QWidget::showEvent(event);
}

void CID::report(const QString &message)
{
    auto *box
        = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
