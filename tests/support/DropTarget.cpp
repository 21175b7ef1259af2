// SPDX-License-Identifier: GPL-3.0-or-later
// A window of another process that takes one drop, as a file manager or a mail program would:
// it accepts a copy, writes what it received into the folder named on its command line
// ("formats": one MIME type a line; "urls": one URL a line; "data-<n>": the bytes of the n-th
// type) and quits. It prints "ready x y w h" with its global frame once it is on screen.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class DropWindow final : public QWidget {
public:
    explicit DropWindow(QString folder) : m_folder(std::move(folder)) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        const QDir folder(m_folder);
        QByteArray urls;
        for (const QUrl& url : data->urls())
            urls += url.toString().toUtf8() + '\n';
        const QStringList formats = data->formats();
        bool written = writeFile(folder.filePath("urls"), urls);
        for (int i = 0; i < formats.size(); ++i)
            written = writeFile(folder.filePath(QStringLiteral("data-%1").arg(i)),
                                data->data(formats[i])) &&
                      written;
        // The list last, and whole at once (written aside, then renamed): its presence says
        // everything else is there.
        written = writeFile(folder.filePath("formats.part"), formats.join('\n').toUtf8()) &&
                  QFile::rename(folder.filePath("formats.part"), folder.filePath("formats")) &&
                  written;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QTimer::singleShot(200, qApp, [written] { QCoreApplication::exit(written ? 0 : 1); });
    }
    void paintEvent(QPaintEvent*) override {}

private:
    QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DropWindow window(QString::fromLocal8Bit(argv[1]));
    window.setWindowTitle(QStringLiteral("Drop target"));
    window.resize(300, 300);
    window.move(0, 0);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    std::printf("ready %d %d %d %d\n", origin.x(), origin.y(), window.width(), window.height());
    std::fflush(stdout);
    return QApplication::exec();
}
