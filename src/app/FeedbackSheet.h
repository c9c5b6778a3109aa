// The feedback sheet: a window-modal form, 500 wide, in which a person writes
// to the maker: a message, optionally a name and an address, the main
// window's screenshot (unless removed) and attached images or PDFs. Send
// hands a snapshot of the form to a FeedbackSender, which outlives the
// sheet: Cancel (or Escape) closes the sheet, never the send.
//
// The Send button: "Send Feedback" while editing (enabled once the message
// holds more than white space), a spinner while sending; once taken, the
// message "Sent, thank you!" in its place, and the sheet closes 0.9 s
// later. When the endpoint does not take it the mail fallback runs, the
// button still off, so one press opens one mail; the sheet closes once a
// mail program has it, or may have it (the hand-off still under way after
// its grace time). When there is none, the button comes back and a line
// under the form says that nothing could send it. When that turns out only
// after the sheet has closed (a late failure of the hand-off, or Cancel
// during the send), the feedback is given back: a new sheet opens over the
// same window with the text, the contact fields and the attachments, and
// says the same.
//
// Thumbnails are decoded off the main thread from regular files only (a
// file that is not one, or not an image, shows a page symbol), within an
// allocation limit. Every text from outside (file names) is shown as plain
// text on one line.
//
// Made by the main window for each opening; main thread.
#pragma once

#include "app/FeedbackSender.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;
class QWidget;

class FeedbackSheet : public QDialog
{
    Q_OBJECT

public:
    // `screenshotFile`: the screenshot the main window wrote (empty: none);
    // `screenshotImage`: the captured image (null: none).
    FeedbackSheet(const QString &screenshotFile, const QImage &screenshotImage, QWidget *parent = nullptr);
    ~FeedbackSheet() override;

    // How the attach button asks for files; the default is a file dialog
    // for images and PDFs. Tests answer it themselves.
    using Picker = std::function<QStringList(QWidget *parent)>;
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    // Where the sender goes; the build's endpoint and mailbox by default.
    // The line under the title says where the feedback goes.
    void setSenderConfig(const FeedbackSender::Config &config);

    bool includesWindowShot() const { return m_includesWindowShot; }
    const QStringList &attachments() const { return m_attachments; }
    bool isSending() const { return m_isSending; }
    bool isSent() const { return m_sent; }

    // Appends the chosen files not attached yet, in their order.
    void pickAttachments();
    // Starts a send; does nothing while one is under way or after one
    // succeeded.
    void send();

    // How long "Sent, thank you!" stays before the sheet closes.
    static constexpr int sentLingerMs = 900;

signals:
    void attachmentsChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Opens a sheet over `window` holding what `content` sent, saying that
    // no mail program took it.
    static void giveBack(QWidget *window, const FeedbackContent &content, const QString &screenshotFile,
                         const FeedbackSender::Config &config);
    static QString subtitle(const FeedbackSender::Config &config);
    void colourSendButton();
    void rebuildThumbnails();
    void updateSendButton();
    void showMailUnavailable();
    void fitHeight();

    const QString m_screenshotFile;
    const QImage m_screenshotImage;
    Picker m_picker;
    FeedbackSender::Config m_config;
    bool m_includesWindowShot = true;
    QStringList m_attachments;
    bool m_isSending = false;
    bool m_sent = false;

    QLabel *m_subtitle;
    QLineEdit *m_name;
    QLineEdit *m_email;
    QPlainTextEdit *m_message;
    QWidget *m_attachmentStrip;
    QHBoxLayout *m_attachmentRow;
    QWidget *m_attachButton;
    QLabel *m_notice;
    QPushButton *m_cancel;
    QPushButton *m_send = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_sentNote = nullptr; // stands in for m_send once sent
};
