#include "app/FeedbackSheet.h"

#include "app/BuildSettings.h"
#include "design/ToneLabel.h"
#include "design/Colors.h"
#include "design/ProminentButton.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "platform/Tasks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int thumbWidth = 84;
constexpr int thumbHeight = 56;
constexpr int removeOverhang = 7;
// A thumbnail larger than this to decode is shown as a page: an image file
// that claims a huge size must not take the memory.
constexpr int thumbnailAllocationLimitMB = 64;

QColor secondary(const QPalette &palette)
{
    return DS::Colors::from(palette).secondary;
}

QColor primaryAt(const QPalette &palette, double opacity)
{
    return DS::Colors::from(palette).primaryAt(opacity);
}

// A thumbnail of a file, decoded off the main thread: null when the file is
// not a regular file or not an image that can be decoded within the limit.
QImage decodeThumbnail(const QString &path, const QSize &box)
{
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    reader.setAllocationLimit(thumbnailAllocationLimitMB);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height())
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    return image.isNull() ? image : image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

// A rounded, faintly filled field behind an editor, as one surface.
class RoundedField : public QWidget
{
public:
    RoundedField(QWidget *content, const QMargins &inset, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(inset);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(primaryAt(palette(), 0.05));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// The attach button: a dashed box the size of a thumbnail's preview.
class AttachButton : public QAbstractButton
{
public:
    explicit AttachButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("feedbackAttach"));
        // As tall as a thumbnail's overhang and preview, so the two line up.
        setFixedSize(thumbWidth, removeOverhang + thumbHeight);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr("Attach images or PDFs"));
        setAccessibleName(tr("Attach"));
    }

protected:
    bool hitButton(const QPoint &position) const override { return box().contains(position); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(box().topLeft());
        QColor dash = secondary(palette());
        dash.setAlphaF(0.4);
        QPen pen(dash, 1);
        pen.setDashPattern({5, 4});
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(0, 0, thumbWidth, thumbHeight).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

        const QFont font = DS::Text::status();
        const int textHeight = QFontMetrics(font).height();
        const int iconSize = qRound(DS::Symbols::pixelSize(15));
        const int top = (thumbHeight - iconSize - 4 - textHeight) / 2;
        painter.drawImage(QPoint((thumbWidth - iconSize) / 2, top),
                          DS::Symbols::image(QStringLiteral("paperclip"), iconSize, secondary(palette()),
                                             devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(secondary(palette()));
        painter.drawText(QRect(0, top + iconSize + 4, thumbWidth, textHeight), Qt::AlignCenter, tr("Attach"));
    }

private:
    static QRect box() { return QRect(0, removeOverhang, thumbWidth, thumbHeight); }
};

// A click target without a face: what it shows is painted beneath it.
class BareButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override {}
};

// One attachment: the preview (or a page symbol), its name on one line, and
// a remove button overhanging the preview's top-right corner.
class AttachmentThumb : public QWidget
{
public:
    AttachmentThumb(const QString &label, std::function<void()> remove, QWidget *parent)
        : QWidget(parent), m_label(label.simplified())
    {
        setObjectName(QStringLiteral("feedbackThumb"));
        setAccessibleName(m_label);
        const int labelHeight = QFontMetrics(DS::Text::status()).height();
        setFixedSize(thumbWidth + removeOverhang, removeOverhang + thumbHeight + 4 + labelHeight);
        auto *removeButton = new BareButton(this);
        removeButton->setObjectName(QStringLiteral("feedbackThumbRemove"));
        removeButton->setToolTip(tr("Remove"));
        removeButton->setAccessibleName(tr("Remove %1").arg(m_label));
        // The symbol at a font size of 14, its top-right corner 7 beyond the
        // preview's.
        const int removeSize = qRound(DS::Symbols::pixelSize(14));
        removeButton->setFixedSize(removeSize, removeSize);
        removeButton->move(thumbWidth + removeOverhang - removeSize, 0);
        removeButton->setCursor(Qt::PointingHandCursor);
        connect(removeButton, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
        m_remove = removeButton;
    }

    void setImage(const QImage &image)
    {
        m_image = image;
        setProperty("hasImage", !image.isNull()); // for tests
        setProperty("decoded", true);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF preview(0, removeOverhang, thumbWidth, thumbHeight);
        QPainterPath clip;
        clip.addRoundedRect(preview, 8, 8);
        painter.save();
        painter.setClipPath(clip);
        if (m_image.isNull()) {
            painter.fillPath(clip, primaryAt(palette(), 0.04));
            const int size = 22;
            painter.drawImage(QPointF(preview.center().x() - size / 2.0, preview.center().y() - size / 2.0),
                              DS::Symbols::image(QStringLiteral("doc"), size, secondary(palette()),
                                                 devicePixelRatioF()));
        } else {
            // Fill the box, keep the aspect ratio, cut what overflows.
            const QSizeF size = QSizeF(m_image.size()).scaled(preview.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(preview.center().x() - size.width() / 2, preview.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter.drawImage(target, m_image);
        }
        painter.restore();
        painter.setPen(QPen(primaryAt(palette(), 0.1), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(preview.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

        const QFont font = DS::Text::status();
        painter.setFont(font);
        painter.setPen(secondary(palette()));
        const QFontMetrics metrics(font);
        painter.drawText(QRect(0, removeOverhang + thumbHeight + 4, thumbWidth, metrics.height()), Qt::AlignHCenter,
                         metrics.elidedText(m_label, Qt::ElideMiddle, thumbWidth));

        // The remove button: the symbol on a disc of the window colour.
        const QRectF disc = QRectF(m_remove->geometry());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(disc);
        DS::Symbols::paint(painter, disc, QStringLiteral("xmark.circle.fill"), secondary(palette()));
    }

private:
    QString m_label;
    QImage m_image;
    QWidget *m_remove;
};

// A small indeterminate spinner: an arc that turns.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("feedbackSpinner"));
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor faint = palette().color(QPalette::ButtonText);
        faint.setAlphaF(0.25);
        painter.setPen(QPen(faint, 2));
        painter.drawEllipse(box);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(box, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// Lets the rounded field behind an editor show through. Only the base
// colour is set, so the rest still follows the application's palette.
void clearBase(QWidget *editor)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
}

QLineEdit *contactField(const QString &title, QWidget *parent, const QString &objectName)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(title);
    field->setFrame(false);
    field->setFont(DS::Text::body());
    clearBase(field);
    return field;
}


QStringList pickWithDialog(QWidget *parent)
{
    return QFileDialog::getOpenFileNames(
        parent, QString(), QString(),
        QObject::tr("Images and PDFs (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic *.heif *.svg "
                    "*.ico *.pdf *.PNG *.JPG *.JPEG *.PDF)"),
        nullptr, QFileDialog::DontUseNativeDialog);
}

} // namespace

FeedbackSheet::FeedbackSheet(const QString &screenshotFile, const QImage &screenshotImage, QWidget *parent)
    : QDialog(parent),
      m_screenshotFile(screenshotFile),
      m_screenshotImage(screenshotImage),
      m_picker(pickWithDialog),
      m_config(FeedbackSender::buildConfig())
{
    setObjectName(QStringLiteral("feedbackSheet"));
    setWindowTitle(tr("Send Feedback"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(500);

    auto *title = new ToneLabel(tr("Send Feedback"), DS::Text::semibold(DS::Text::title2()),
                                ToneLabel::Tone::primary, this);
    m_subtitle = new ToneLabel(subtitle(m_config), DS::Text::body(), ToneLabel::Tone::secondary, this);
    m_subtitle->setObjectName(QStringLiteral("feedbackSubtitle"));
    m_subtitle->setWordWrap(true);
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(title);
    header->addWidget(m_subtitle);

    m_name = contactField(tr("Name (optional)"), this, QStringLiteral("feedbackName"));
    m_email = contactField(tr("Email (optional)"), this, QStringLiteral("feedbackEmail"));
    auto *contact = new QHBoxLayout;
    contact->setSpacing(10);
    contact->addWidget(new RoundedField(m_name, QMargins(12, 10, 12, 10), this), 1);
    contact->addWidget(new RoundedField(m_email, QMargins(12, 10, 12, 10), this), 1);

    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("feedbackMessage"));
    m_message->setPlaceholderText(tr("Describe the bug or idea\u2026"));
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setFont(DS::Text::body());
    m_message->setTabChangesFocus(true);
    clearBase(m_message);
    m_message->document()->setDocumentMargin(0);
    auto *messageField = new RoundedField(m_message, QMargins(10, 10, 10, 10), this);
    messageField->setFixedHeight(140);

    // The row neither wraps nor scrolls: what does not fit is cut off at
    // the form's edge.
    m_attachmentStrip = new QWidget(this);
    auto *rowContent = new QWidget(m_attachmentStrip);
    m_attachmentRow = new QHBoxLayout(rowContent);
    m_attachmentRow->setContentsMargins(0, 0, 0, 0);
    m_attachmentRow->setSpacing(12 - removeOverhang);
    m_attachmentRow->setSizeConstraint(QLayout::SetFixedSize);
    m_attachButton = new AttachButton(this);
    connect(static_cast<AttachButton *>(m_attachButton), &QAbstractButton::clicked, this,
            &FeedbackSheet::pickAttachments);

    // Shown only when nothing could take the feedback.
    m_notice = new ToneLabel(QString(), DS::Text::body(), ToneLabel::Tone::secondary, this);
    m_notice->setObjectName(QStringLiteral("feedbackNotice"));
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->hide();

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("feedbackCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setMinimumHeight(30);
    m_cancel->setMinimumWidth(m_cancel->fontMetrics().horizontalAdvance(m_cancel->text()) + 2 * 12 + 8);
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    m_send->setDefault(true);
    m_send->setMinimumHeight(30);
    m_send->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colourSendButton();
    m_spinner = new Spinner(m_send);
    m_spinner->hide();
    auto *spinnerPlace = new QHBoxLayout(m_send);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(m_spinner, 0, Qt::AlignCenter);
    // Once sent, a message in the Send button's place: a disabled button
    // would say it in a grey too faint to read.
    m_sentNote = new QWidget(this);
    m_sentNote->setObjectName(QStringLiteral("feedbackSent"));
    m_sentNote->setMinimumHeight(30);
    m_sentNote->hide();
    auto *sentLine = new QHBoxLayout(m_sentNote);
    sentLine->setContentsMargins(0, 0, 0, 0);
    sentLine->setSpacing(6);
    sentLine->addStretch(1);
    sentLine->addWidget(new SymbolView(QStringLiteral("checkmark"), 16, DS::Tone::accent, m_sentNote));
    sentLine->addWidget(new ToneLabel(tr("Sent, thank you!"), DS::Text::body(), DS::Tone::primary, m_sentNote));
    sentLine->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send, 1);
    buttons->addWidget(m_sentNote, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(header);
    layout->addLayout(contact);
    layout->addWidget(messageField);
    layout->addWidget(m_attachmentStrip);
    layout->addWidget(m_notice);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_send, &QPushButton::clicked, this, &FeedbackSheet::send);
    connect(m_message, &QPlainTextEdit::textChanged, this, &FeedbackSheet::updateSendButton);

    rebuildThumbnails();
    updateSendButton();
    m_message->setFocus();
    fitHeight();
}

FeedbackSheet::~FeedbackSheet() = default;

QString FeedbackSheet::subtitle(const FeedbackSender::Config &config)
{
    if (!config.endpoint.isEmpty())
        return tr("Found a bug or have an idea? It lands directly on Orwen\u2019s desk.");
    // Without an endpoint every message goes through the person's own mail
    // program, and reaches no one until they send it there.
    if (!config.mailbox.isEmpty())
        return tr("Found a bug or have an idea? It opens in your mail program, addressed to %1, for you to "
                  "send.")
            .arg(config.mailbox);
    return tr("Found a bug or have an idea? It opens in your mail program, for you to address and send.");
}

void FeedbackSheet::setSenderConfig(const FeedbackSender::Config &config)
{
    m_config = config;
    m_subtitle->setText(subtitle(m_config));
    fitHeight();
}

void FeedbackSheet::rebuildThumbnails()
{
    while (QLayoutItem *item = m_attachmentRow->takeAt(0)) {
        if (item->widget() && item->widget() != m_attachButton)
            item->widget()->deleteLater();
        delete item;
    }
    const QSize box = QSize(thumbWidth, thumbHeight) * 2; // sharp on a 2x screen too
    auto addThumb = [&](const QString &label, std::function<void()> remove, std::function<QImage()> decode) {
        auto *thumb = new AttachmentThumb(label, std::move(remove), this);
        m_attachmentRow->addWidget(thumb, 0, Qt::AlignTop);
        Tasks::run(TaskPriority::UserInitiated, thumb, std::move(decode),
                   [thumb](const QImage &image) { thumb->setImage(image); });
    };
    if (m_includesWindowShot && !m_screenshotImage.isNull()) {
        addThumb(
            tr("Window"),
            [this] {
                m_includesWindowShot = false;
                rebuildThumbnails();
            },
            [image = m_screenshotImage, box] {
                return image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            });
    }
    for (const QString &path : std::as_const(m_attachments)) {
        addThumb(
            QFileInfo(path).fileName(),
            [this, path] {
                m_attachments.removeAll(path);
                rebuildThumbnails();
                emit attachmentsChanged();
            },
            [path, box] { return decodeThumbnail(path, box); });
    }
    m_attachmentRow->addWidget(m_attachButton, 0, Qt::AlignTop);
    int height = m_attachButton->height();
    for (int i = 0; i < m_attachmentRow->count(); ++i)
        height = std::max(height, m_attachmentRow->itemAt(i)->widget()->height());
    m_attachmentStrip->setFixedHeight(height);
    fitHeight();
}

void FeedbackSheet::fitHeight()
{
    // 500 wide; as high as the content at that width.
    layout()->activate();
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                 : layout()->totalSizeHint().height());
}

void FeedbackSheet::colourSendButton()
{
    // The accent colour while it can be pressed, a plain button while it cannot.
    DS::makeProminent(m_send, true);
}

void FeedbackSheet::changeEvent(QEvent *event)
{
    // Light and dark swap the application's palette; the accent follows.
    if (event->type() == QEvent::PaletteChange && m_spinner)
        colourSendButton();
    QDialog::changeEvent(event);
}

void FeedbackSheet::pickAttachments()
{
    const QStringList chosen = m_picker ? m_picker(this) : QStringList();
    QStringList added;
    for (const QString &path : chosen) {
        if (!path.isEmpty() && !m_attachments.contains(path) && !added.contains(path))
            added.append(path);
    }
    if (added.isEmpty())
        return;
    m_attachments += added;
    rebuildThumbnails();
    emit attachmentsChanged();
}

void FeedbackSheet::updateSendButton()
{
    m_send->setEnabled(!m_isSending && !m_sent && !m_message->toPlainText().trimmed().isEmpty());
    m_send->setText(m_isSending ? QString() : tr("Send Feedback"));
    m_send->setVisible(!m_sent);
    m_sentNote->setVisible(m_sent);
    m_spinner->setVisible(m_isSending && !m_sent);
}

void FeedbackSheet::send()
{
    if (m_isSending || m_sent)
        return;
    m_isSending = true;
    updateSendButton();
    if (!m_notice->isHidden()) {
        m_notice->hide();
        fitHeight();
    }

    FeedbackContent content;
    content.message = m_message->toPlainText();
    content.name = m_name->text();
    content.email = m_email->text();
    content.appVersion = QCoreApplication::applicationVersion().isEmpty()
        ? QStringLiteral("?")
        : QCoreApplication::applicationVersion();
    content.build = BuildSettings::build();
    content.os = QSysInfo::prettyProductName();
    if (m_includesWindowShot)
        content.screenshot = m_screenshotImage;
    content.attachments = m_attachments;
    const QString screenshotFile = m_includesWindowShot ? m_screenshotFile : QString();

    // The sender belongs to the application: closing the sheet does not end it.
    auto *sender = new FeedbackSender(content, screenshotFile, m_config, QCoreApplication::instance());
    connect(sender, &FeedbackSender::sent, this, [this] {
        m_sent = true;
        updateSendButton();
        QTimer::singleShot(sentLingerMs, this, &QDialog::accept);
    });
    // Send stays off while the mail program is being handed the feedback
    // (up to a few seconds): a second press would open a second mail. Still
    // under way after the grace time, the hand-off most likely has a mail
    // program holding it open: the sheet closes, and a failure after all
    // gives the feedback back.
    const auto close = [this] {
        if (isVisible())
            accept();
    };
    connect(sender, &FeedbackSender::mailHandedOver, this, close);
    connect(sender, &FeedbackSender::mailStillRunning, this, close);
    // Not tied to this sheet, which may be gone by then; the window it sat
    // on (else the sender) holds the connection.
    QWidget *window = parentWidget();
    QObject *context = window ? static_cast<QObject *>(window) : sender;
    connect(sender, &FeedbackSender::mailUnavailable, context,
            [self = QPointer<FeedbackSheet>(this), window, content, screenshotFile, config = m_config] {
                if (self && self->isVisible()) {
                    self->m_isSending = false;
                    self->updateSendButton();
                    self->showMailUnavailable();
                    return;
                }
                giveBack(window, content, screenshotFile, config);
            });
    sender->send();
}

void FeedbackSheet::giveBack(QWidget *window, const FeedbackContent &content, const QString &screenshotFile,
                             const FeedbackSender::Config &config)
{
    // Without the window shot, the content holds no image and the file is
    // empty: the new sheet has none either.
    auto *sheet = new FeedbackSheet(screenshotFile, content.screenshot, window);
    sheet->setSenderConfig(config);
    sheet->m_name->setText(content.name);
    sheet->m_email->setText(content.email);
    sheet->m_message->setPlainText(content.message);
    sheet->m_attachments = content.attachments;
    sheet->rebuildThumbnails();
    sheet->showMailUnavailable();
    // Presented as the window presents the sheet it asks for.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void FeedbackSheet::showMailUnavailable()
{
    QString text = m_config.endpoint.isEmpty()
        ? tr("There is no mail program on this computer to send your feedback with.")
        : tr("Your feedback could not be sent, and there is no mail program on this computer to send it "
             "with.");
    if (!m_config.mailbox.isEmpty())
        text += u' ' + tr("You can write to %1.").arg(m_config.mailbox);
    m_notice->setText(text);
    m_notice->show();
    fitHeight();
}
