// The demo window: the handlers run the steps of the window's buttons and
// boxes in a fixed order; every text crosses into Gleaner1 as Latin-1 bytes.
#include "UTest.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMoveEvent>
#include <QPalette>
#include <QShowEvent>
#include <QTextCursor>
#include <QWindow>

#include "BoxText.h"
#include "DocumentSpan.h"
#include "MessageBoxes.h"
#include "ui_UTest.h"
#include <gleaner/Convert.h>

namespace {

using gleaner::demo::componentText;

QString samplePage() {
  QFile page(QStringLiteral(":/demo/sample-page.html"));
  if (!page.open(QIODevice::ReadOnly)) return {};
  // The box keeps one position per line break; CR LF is made again on the way
  // to the component.
  return QString::fromUtf8(page.readAll()).remove(QLatin1Char('\r'));
}

// Labels size themselves to their caption; an empty one keeps 5 pixels.
void setCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  label->resize(caption.isEmpty() ? 5 : label->sizeHint().width(), label->height());
}

void setCaption(QLabel* label, const std::string& caption) {
  setCaption(label, QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

}  // namespace

TTestForm::TTestForm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TTestForm>()) {
  ui->setupUi(this);
  move(9, 9);

  // The layout's font is not on this system: the desktop's sans font at the
  // same character height. Label5 and Label6 keep their bold from the layout.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(13);
  setFont(font);
  for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4}) setCaption(label, label->text());

  // The selection shows only while the text box has the focus.
  QPalette palette = ui->Memo1->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Inactive, QPalette::Text));
  ui->Memo1->setPalette(palette);
  ui->Memo1->setPlainText(samplePage());

  bindGleaner1();
  connectControls();
  FormCreate();
}

TTestForm::~TTestForm() {
  // Controls first, while Gleaner1 and the handlers still exist.
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete control;
}

void TTestForm::bindGleaner1() {
  Gleaner1 = new gleaner::TGleaner(&FComponents);
  Gleaner1->Name = "Gleaner1";
  Gleaner1->writeCaseSensitive(false);
  Gleaner1->OnAfterFindFirst = [this](std::int32_t matchCount) { Gleaner1AfterFindFirst(matchCount); };
  Gleaner1->OnAfterFindPrev = [this](std::int32_t actMatch) { Gleaner1AfterFindPrev(actMatch); };
  Gleaner1->OnAfterFindNext = [this](std::int32_t actMatch) { Gleaner1AfterFindNext(actMatch); };
  Gleaner1->OnAfterFindLast = [this](std::int32_t actMatch) { Gleaner1AfterFindLast(actMatch); };
}

void TTestForm::connectControls() {
  connect(ui->Edit1, &QLineEdit::textChanged, this, &TTestForm::Edit1Change);
  connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TTestForm::Memo1Change);
  connect(ui->ff, &QPushButton::clicked, this, &TTestForm::ffClick);
  connect(ui->fp, &QPushButton::clicked, this, &TTestForm::fpClick);
  connect(ui->fn, &QPushButton::clicked, this, &TTestForm::fnClick);
  connect(ui->fl, &QPushButton::clicked, this, &TTestForm::flClick);
  connect(ui->sp, &QPushButton::clicked, this, &TTestForm::spClick);
}

template <class Steps>
void TTestForm::guarded(Steps&& steps) {
  try {
    std::forward<Steps>(steps)();
  } catch (const std::exception& error) {
    gleaner::demo::showError(QString::fromLatin1(error.what()));
  } catch (...) {
    gleaner::demo::showError(QStringLiteral("Unknown error"));
  }
}

void TTestForm::FormCreate() {
  guarded([this] {
    Gleaner1->writeText(componentText(*ui->Memo1->document()));
    Gleaner1->writePattern(componentText(ui->Edit1->text()));
    QTextCursor cursor = ui->Memo1->textCursor();
    cursor.setPosition(0);
    ui->Memo1->setTextCursor(cursor);
  });
}

void TTestForm::ffClick() {
  guarded([this] {
    Gleaner1->findFirst(FMatchPos);
    ui->fp->setEnabled(true);
    ui->fn->setEnabled(true);
    ui->fl->setEnabled(true);
    ui->sp->setEnabled(true);
    ui->Memo1->setFocus();
    selectMatchPos();
  });
}

void TTestForm::fnClick() {
  guarded([this] {
    Gleaner1->findNext(FMatchPos);
    ui->Memo1->setFocus();
    selectMatchPos();
  });
}

void TTestForm::spClick() {
  guarded([this] { Gleaner1->showPattern(); });
}

void TTestForm::Edit1Change() {
  guarded([this] {
    Gleaner1->writePattern(componentText(ui->Edit1->text()));
    clearValueLabels();
    disableSearchedButtons();
  });
}

void TTestForm::Memo1Change() {
  guarded([this] {
    Gleaner1->writeText(componentText(*ui->Memo1->document()));
    clearValueLabels();
    disableSearchedButtons();
  });
}

void TTestForm::fpClick() {
  guarded([this] {
    Gleaner1->findPrev(FMatchPos);
    ui->Memo1->setFocus();
    selectMatchPos();
  });
}

void TTestForm::Gleaner1AfterFindFirst(std::int32_t matchCount) {
  setCaption(ui->Label5, gleaner::intToStr(matchCount));
  setCaption(ui->Label6, matchCount != 0 ? QStringLiteral("1") : QString());
}

void TTestForm::Gleaner1AfterFindNext(std::int32_t actMatch) {
  setCaption(ui->Label6, gleaner::intToStr(actMatch));
}

void TTestForm::Gleaner1AfterFindPrev(std::int32_t actMatch) {
  setCaption(ui->Label6, gleaner::intToStr(actMatch));
}

void TTestForm::flClick() {
  guarded([this] {
    Gleaner1->findLast(FMatchPos);
    ui->Memo1->setFocus();
    selectMatchPos();
  });
}

void TTestForm::Gleaner1AfterFindLast(std::int32_t actMatch) {
  setCaption(ui->Label6, gleaner::intToStr(actMatch));
}

void TTestForm::selectMatchPos() {
  const gleaner::demo::DocumentSpan span = gleaner::demo::documentSpan(Gleaner1->text(), FMatchPos);
  // The last valid cursor position; guards against a text that changed in a
  // way the component did not count as a change.
  const int last = ui->Memo1->document()->characterCount() - 1;
  QTextCursor cursor = ui->Memo1->textCursor();
  cursor.setPosition(std::clamp(span.start, 0, last));
  ui->Memo1->setTextCursor(cursor);
  cursor.setPosition(std::clamp(span.start + span.length, 0, last), QTextCursor::KeepAnchor);
  ui->Memo1->setTextCursor(cursor);
  ui->Memo1->ensureCursorVisible();
}

void TTestForm::clearValueLabels() {
  setCaption(ui->Label5, QString());
  setCaption(ui->Label6, QString());
}

void TTestForm::disableSearchedButtons() {
  ui->fp->setEnabled(false);
  ui->fn->setEnabled(false);
  ui->fl->setEnabled(false);
  ui->sp->setEnabled(false);
}

void TTestForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitOutsideSize();
}

void TTestForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fitOutsideSize();
}

// The layout gives the outside size; Qt sizes the client area. Once the window
// manager has told the frame (it does so after the window is shown, and the
// window then moves), the client area is set to fit, once.
void TTestForm::fitOutsideSize() {
  if (FOutsideSizeFitted || !windowHandle()) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  FOutsideSizeFitted = true;
  resize(outsideSize.shrunkBy(frame));
}
