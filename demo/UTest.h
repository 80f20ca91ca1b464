// TTestForm: the demo window. A text box with a sample page, a pattern box,
// five buttons that drive the search component Gleaner1, and two labels for
// the number of matches and the number of the active match.
#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>

#include <gleaner/UGleaner.h>

class QLabel;
class QMoveEvent;
class QShowEvent;

namespace Ui {
class TTestForm;
}

class TTestForm : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from UTest.ui, fills the text box with the sample page,
  // creates Gleaner1 and binds the handlers, then runs FormCreate.
  explicit TTestForm(QWidget* parent = nullptr);
  ~TTestForm() override;

  // Read-only views for tests and tools.
  const gleaner::TGleaner& gleaner1() const noexcept { return *Gleaner1; }
  const gleaner::TMatchPos& matchPos() const noexcept { return FMatchPos; }

  // The outside size of the window, frame included, as the layout gives it.
  static constexpr QSize outsideSize{617, 664};

 public slots:
  void FormCreate();
  void ffClick();
  void fnClick();
  void spClick();
  void Edit1Change();
  void Memo1Change();
  void fpClick();
  void Gleaner1AfterFindFirst(std::int32_t matchCount);
  void Gleaner1AfterFindNext(std::int32_t actMatch);
  void Gleaner1AfterFindPrev(std::int32_t actMatch);
  void flClick();
  void Gleaner1AfterFindLast(std::int32_t actMatch);

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Runs a handler's steps; the one place where an exception that leaves a
  // handler is caught and shown. The steps after the failing one do not run.
  template <class Steps>
  void guarded(Steps&& steps);

  void bindGleaner1();
  void connectControls();
  // Selection start, then selection length, from FMatchPos; scrolls the caret
  // into view.
  void selectMatchPos();
  void clearValueLabels();
  void disableSearchedButtons();
  void fitOutsideSize();

  std::unique_ptr<Ui::TTestForm> ui;
  // The window's side of component ownership: it deletes Gleaner1.
  gleaner::TComponent FComponents{nullptr};
  gleaner::TGleaner* Gleaner1 = nullptr;
  gleaner::TMatchPos FMatchPos;
  bool FOutsideSizeFitted = false;
};
