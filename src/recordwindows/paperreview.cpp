// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/paperreview.h"

#include "paper/pages.h"
#include "recordwindows/cameracapture.h"
#include "sheets/numberedset.h"
#include "sheets/sheetmarks.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
using paper::Mark;

QColor colourOf(Mark m) {
    switch (m) {
        case Mark::Right:
            return QColor(0, 140, 60);
        case Mark::Wrong:
            return QColor(210, 0, 0);
        case Mark::Empty:
            return QColor(120, 120, 120);
        case Mark::Unsure:
            break;
    }
    return QColor(240, 140, 0);
}

QImage imageOf(const cv::Mat& m) {
    QImage out(m.cols, m.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < m.rows; ++y) std::copy_n(m.ptr(y), m.cols, out.scanLine(y));
    return out;
}
}  // namespace

PaperSheetView::PaperSheetView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheetView"));
    setAccessibleName(QStringLiteral("よみこんだ プリント"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(400, 340);
}

void PaperSheetView::show(const QImage& page, std::vector<paper::MarkedCell> cells) {
    page_ = page;
    cells_ = std::move(cells);
    const auto order = visitOrder();
    chosen_ = order.empty() ? -1 : order.front();
    update();
}

void PaperSheetView::clear() {
    page_ = {};
    cells_.clear();
    chosen_ = -1;
    update();
}

std::vector<int> PaperSheetView::visitOrder() const {
    std::vector<int> order(cells_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_partition(order.begin(), order.end(),
                          [this](int i) { return cells_[std::size_t(i)].mark == Mark::Unsure; });
    return order;
}

void PaperSheetView::choose(int cell) {
    if (cell < 0 || cell >= int(cells_.size())) return;
    chosen_ = cell;
    update();
}

void PaperSheetView::turn(int cell) {
    if (cell < 0 || cell >= int(cells_.size())) return;
    Mark& m = cells_[std::size_t(cell)].mark;
    m = m == Mark::Right ? Mark::Wrong : m == Mark::Wrong ? Mark::Empty : Mark::Right;
    choose(cell);
    emit changed();
}

double PaperSheetView::scale() const {
    if (page_.isNull()) return 1;
    return std::min(width() / double(page_.width()), height() / double(page_.height()));
}

QRectF PaperSheetView::placeOf(int cell) const {
    const QRectF& t = cells_[std::size_t(cell)].cell.place;
    const double s = scale() * paper::pixelsPerTwip;
    return QRectF(t.left() * s, t.top() * s, t.width() * s, t.height() * s);
}

void PaperSheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (page_.isNull() || cells_.empty()) return;
    const double s = scale();
    p.drawImage(QRectF(0, 0, page_.width() * s, page_.height() * s), page_);
    QFont small = font();
    small.setPixelSize(std::max(8, int(placeOf(0).height() / 3)));
    p.setFont(small);
    for (int i = 0; i < int(cells_.size()); ++i) {
        const paper::MarkedCell& c = cells_[std::size_t(i)];
        const QRectF r = placeOf(i);
        p.setPen(QPen(colourOf(c.mark), i == chosen_ ? 3 : 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        if (c.mark == Mark::Wrong && !c.read.isEmpty()) {
            p.setPen(colourOf(c.mark));
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignTop, c.read);
        }
    }
}

void PaperSheetView::mousePressEvent(QMouseEvent* e) {
    for (int i = 0; i < int(cells_.size()); ++i)
        if (placeOf(i).contains(e->position())) return turn(i);
}

void PaperSheetView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && chosen_ >= 0) return turn(chosen_);
    QWidget::keyPressEvent(e);
}

bool PaperSheetView::focusNextPrevChild(bool next) {
    const auto order = visitOrder();
    if (order.empty()) return QWidget::focusNextPrevChild(next);
    const auto at = std::find(order.begin(), order.end(), chosen_);
    const std::ptrdiff_t i = at == order.end() ? 0 : at - order.begin();
    const std::ptrdiff_t n = std::ptrdiff_t(order.size());
    choose(order[std::size_t(((next ? i + 1 : i - 1) % n + n) % n)]);
    return true;
}

PaperReviewWindow::PaperReviewWindow(const std::vector<records::Child>& children, qint64 child,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PaperReviewWindow"));
    setWindowTitle(QStringLiteral("かみの プリントを よみこむ"));
    auto* top = new QHBoxLayout;
    filesButton = new QPushButton(QStringLiteral("ファイルを えらぶ"), this);
    filesButton->setObjectName(QStringLiteral("filesButton"));
    status = new QLabel(
        QStringLiteral("スキャンした え（PNG、JPEG、TIFF）か PDF を えらんでください。"), this);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    top->addWidget(filesButton);
    cameraButton = new QPushButton(QStringLiteral("カメラで よむ"), this);
    cameraButton->setObjectName(QStringLiteral("cameraButton"));
    top->addWidget(cameraButton);
    top->addWidget(status, 1);
    view = new PaperSheetView(this);
    legend = new QLabel(QStringLiteral("<span style='color:#f08c00'>■ わからない</span>　"
                                       "<span style='color:#008c3c'>■ まる</span>　"
                                       "<span style='color:#d20000'>■ ばつ</span>　"
                                       "<span style='color:#787878'>■ から</span>　"
                                       "クリックか スペースで かえる、Tab で つぎの ます"),
                        this);
    legend->setObjectName(QStringLiteral("legend"));
    auto* bottom = new QHBoxLayout;
    childBox = new QComboBox(this);
    childBox->setObjectName(QStringLiteral("childBox"));
    childBox->setAccessibleName(QStringLiteral("なまえ"));
    for (const records::Child& c : children) childBox->addItem(c.name, c.id);
    // The name as the child wrote it, for the teacher to choose by; never chosen for them.
    nameBox = new QLabel(this);
    nameBox->setObjectName(QStringLiteral("nameBox"));
    nameBox->setAccessibleName(QStringLiteral("プリントに かいた なまえ"));
    nameBox->setFixedHeight(3 * nameBox->fontMetrics().height());
    nameBox->hide();
    if (const int i = childBox->findData(child); i >= 0) childBox->setCurrentIndex(i);
    minutes = new QSpinBox(this);
    minutes->setObjectName(QStringLiteral("minutes"));
    minutes->setRange(0, 50);
    minutes->setSuffix(QStringLiteral(" ふん"));
    seconds = new QSpinBox(this);
    seconds->setObjectName(QStringLiteral("seconds"));
    seconds->setRange(0, 59);
    seconds->setSuffix(QStringLiteral(" びょう"));
    keepButton = new QPushButton(QStringLiteral("のこす"), this);
    keepButton->setObjectName(QStringLiteral("keepButton"));
    nextButton = new QPushButton(QStringLiteral("つぎの プリント"), this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    auto* nameLabel = new QLabel(QStringLiteral("なまえ"), this);
    auto* timeLabel = new QLabel(QStringLiteral("じかん"), this);
    bottom->addWidget(nameLabel);
    bottom->addWidget(nameBox);
    bottom->addWidget(childBox, 1);
    bottom->addSpacing(12);
    bottom->addWidget(timeLabel);
    bottom->addWidget(minutes);
    bottom->addWidget(seconds);
    bottom->addSpacing(12);
    bottom->addWidget(keepButton);
    bottom->addWidget(nextButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(view, 1);
    column->addWidget(legend);
    column->addLayout(bottom);
    resize(960, 780);
    for (QWidget* w : std::initializer_list<QWidget*>{keepButton, nextButton, minutes, seconds})
        w->setEnabled(false);

    connect(filesButton, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, windowTitle(), {},
            QStringLiteral("え と PDF (*.png *.jpg *.jpeg *.tif *.tiff *.pdf)"), nullptr,
            QFileDialog::DontUseNativeDialog);
        if (!files.isEmpty()) read(files);
    });
    connect(cameraButton, &QPushButton::clicked, this, [this] { openCamera(); });
    connect(keepButton, &QPushButton::clicked, this, [this] {
        const QString why = keep();
        if (!why.isEmpty()) status->setText(why);
    });
    connect(nextButton, &QPushButton::clicked, this, &PaperReviewWindow::nextSheet);
}

PaperReviewWindow::~PaperReviewWindow() = default;

void PaperReviewWindow::read(const QStringList& files) {
    toRead_.clear();
    nextToRead_ = 0;
    waiting_.clear();
    problems_.clear();
    // The pages are counted first, off the window's thread too: a PDF may be long.
    worker_.ask(
        this,
        [files] {
            std::vector<std::pair<QString, int>> pages;
            for (const QString& f : files) {
                QString why;
                const auto source = paper::openPages(f, &why);
                for (int i = 0; i < (source ? source->count() : 1); ++i)
                    pages.emplace_back(f, i + 1);
            }
            return pages;
        },
        [this](std::vector<std::pair<QString, int>> pages) {
            toRead_ = std::move(pages);
            say();
            readNext();
        });
    status->setText(QStringLiteral("よんでいます…"));
}

PaperReviewWindow::Page PaperReviewWindow::marked(Page page, const QImage& image) {
    const paper::DigitReader digits;
    paper::Reading r = paper::SheetReader(digits).read(image);
    page.error = r.error;
    if (r.sheet) {
        page.straight = imageOf(r.sheet->straight);
        r.sheet->straight = cv::Mat();
        page.sheet = std::move(r.sheet);
    }
    return page;
}

CameraCapture* PaperReviewWindow::openCamera() {
    if (!camera_) {
        camera_ = new CameraCapture(this);
        camera_->setAttribute(Qt::WA_DeleteOnClose);
        connect(camera_, &CameraCapture::taken, this, &PaperReviewWindow::readPicture);
    }
    camera_->show();
    camera_->raise();
    camera_->activateWindow();
    return camera_;
}

void PaperReviewWindow::readPicture(const QImage& picture) {
    const int n = ++pictures_;
    // The camera's pictures are read on the same thread as files, after what is asked before.
    worker_.ask(
        this,
        [picture, n] {
            return marked(Page{QStringLiteral("カメラ"), n, std::nullopt, {}, {}}, picture);
        },
        [this](Page p) { arrived(std::move(p)); });
}

void PaperReviewWindow::readNext() {
    // Two sheets read ahead at most: each holds its page.
    if (reading_ || nextToRead_ >= toRead_.size() || waiting_.size() >= 2) return;
    reading_ = true;
    const auto [file, page] = toRead_[nextToRead_++];
    worker_.ask(
        this,
        [file, page] {
            Page out{file, page, std::nullopt, {}, {}};
            QString why;
            const auto source = paper::openPages(file, &why);
            const QImage image = source ? source->page(page - 1, &why) : QImage();
            if (image.isNull()) {
                out.error = why;
                return out;
            }
            return marked(std::move(out), image);
        },
        [this](Page p) {
            reading_ = false;
            arrived(std::move(p));
            readNext();
        });
}

void PaperReviewWindow::arrived(Page page) {
    if (!page.sheet) {
        problems_ << QStringLiteral("%1 の %2 ページめ: %3")
                         .arg(QFileInfo(page.file).fileName())
                         .arg(page.page)
                         .arg(page.error);
    } else {
        waiting_.push_back(std::move(page));
    }
    if (!shown_) showFirstWaiting();
    say();
}

void PaperReviewWindow::showFirstWaiting() {
    shown_.reset();
    view->clear();
    const bool any = !waiting_.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{keepButton, minutes, seconds})
        w->setEnabled(any);
    nextButton->setEnabled(any);
    nameBox->hide();
    nameBox->clear();
    if (!any) return;
    shown_ = std::move(waiting_.front());
    waiting_.pop_front();
    const paper::MarkedSheet& s = *shown_->sheet;
    view->show(shown_->straight, s.cells);
    showNameBox();
    minutes->setValue(s.seconds ? *s.seconds / 60 : 0);
    seconds->setValue(s.seconds ? *s.seconds % 60 : 0);
    view->setFocus();
    readNext();
}

void PaperReviewWindow::showNameBox() {
    const QImage& page = shown_->straight;
    const QRectF twips = paper::namePlace();
    const QRect place(
        int(twips.left() * paper::pixelsPerTwip), int(twips.top() * paper::pixelsPerTwip),
        int(twips.width() * paper::pixelsPerTwip), int(twips.height() * paper::pixelsPerTwip));
    // A page read without the box (cut short) shows none rather than a part.
    if (page.isNull() || !page.rect().contains(place)) return;
    const QImage box = page.copy(place);
    // As sharp as the screen's pixels allow, at twice the scale too.
    const double ratio = nameBox->devicePixelRatioF();
    const int h = int(std::lround(nameBox->height() * ratio));
    QPixmap shown =
        QPixmap::fromImage(box.scaled(int(std::lround(h * double(box.width()) / box.height())), h,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    shown.setDevicePixelRatio(ratio);
    nameBox->setPixmap(shown);
    nameBox->show();
}

void PaperReviewWindow::say() {
    QString text;
    if (shown_)
        text = QStringLiteral("%1 の %2 ページめ　No. %3")
                   .arg(QFileInfo(shown_->file).fileName())
                   .arg(shown_->page)
                   .arg(sheetnumber::encode(shown_->sheet->number));
    const std::size_t left = toRead_.size() - nextToRead_ + waiting_.size();
    if (left > 0) text += QStringLiteral("　（あと %1 まい）").arg(left);
    if (keptCount_ > 0) text += QStringLiteral("　のこした: %1 まい").arg(keptCount_);
    if (!problems_.isEmpty()) text += QLatin1Char('\n') + problems_.join(QLatin1Char('\n'));
    if (text.isEmpty()) text = QStringLiteral("よみこめる プリントが ありません。");
    status->setText(text);
}

QString PaperReviewWindow::keep() {
    if (!shown_) return QStringLiteral("プリントが ありません。");
    const auto& cells = view->cells();
    const auto unsure = std::count_if(cells.begin(), cells.end(), [](const paper::MarkedCell& c) {
        return c.mark == Mark::Unsure;
    });
    if (unsure > 0)
        return QStringLiteral(
                   "わからない ますが %1 こ あります。まるか ばつか からに してください。")
            .arg(unsure);
    const int total = minutes->value() * 60 + seconds->value();
    if (total < 1) return QStringLiteral("じかんを いれてください。");
    if (childBox->currentIndex() < 0) return QStringLiteral("なまえを えらんでください。");
    Confirmed run;
    run.child = childBox->currentData().toLongLong();
    run.number = shown_->sheet->number;
    run.seconds = total;
    Module1 m;
    sheetnumber::makeset(run.number, m);
    for (const paper::MarkedCell& c : cells)
        if (c.mark == Mark::Wrong || c.mark == Mark::Empty)
            run.wrong.push_back(records::factAt(m, run.number.unit, c.cell.problem));
    ++keptCount_;
    emit confirmed(run);
    nextSheet();
    return {};
}

void PaperReviewWindow::nextSheet() {
    showFirstWaiting();
    say();
}

void PaperReviewWindow::keyPressEvent(QKeyEvent* e) {
    // One key to the next sheet, for a stack read in one sitting.
    if (e->key() == Qt::Key_PageDown) return nextSheet();
    QWidget::keyPressEvent(e);
}
