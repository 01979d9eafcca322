// Scales the application icon to the sizes window systems ask for, at build
// time, so that the till never decodes and scales the large picture while it
// starts:
//   vaskorine_icon_sizes <icon.png> <output folder> <side>...
// writes <output folder>/vaskorine-icon-<side>.png for every side.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <icon.png> <output folder> <side>...\n", argv[0]);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path()))
        return 1;
    for (int i = 3; i < argc; ++i) {
        const int side = QString::fromLocal8Bit(argv[i]).toInt();
        if (side <= 0)
            return 2;
        const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString path = out.filePath(QStringLiteral("vaskorine-icon-%1.png").arg(side));
        if (!scaled.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
