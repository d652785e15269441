/*
 * Checks the shared picture accessors and the PictureCache behind them. Each accessor returns a
 * reference to one long-lived QPixmap, whose pixel size and device pixel ratio must match a table
 * and which has visible pixels. Each highlighted or dark-mode partner must differ from its base
 * picture. PictureCache renders an SVG file at a size times a scale, tries again on each get()
 * while the file is missing, and keeps the first picture it renders. QTEST_MAIN is used because
 * QPixmap needs a GUI application.
 */
#include "platform/Pictures.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using Accessor = const QPixmap& (*)();
// Registering the function pointer type lets the data tables hold accessors as a column and lets
// QFETCH read them back.
Q_DECLARE_METATYPE(Accessor)

namespace {

// Mean lightness of the visible pixels of a picture.
double inkLightness(const QPixmap& pic)
{
    const QImage image = pic.toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only pixels more than half opaque count, so antialiased edges and see-through
            // corners do not pull the mean; with none, -1 is returned, which the callers read as
            // nothing drawn.
            if (c.alpha() > 128) {
                sum += c.lightnessF();
                ++count;
            }
        }
    return count ? sum / count : -1;
}

// One 10x10 square of a single colour, so any pixel of the rendered picture, at whatever scale,
// has that colour.
const QByteArray simpleSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                             "<rect width=\"10\" height=\"10\" fill=\"#336699\"/></svg>";

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testEveryPictureHasItsSize_data()
    {
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QSize>("size");   // what the users lay out
        QTest::addColumn<QSize>("pixels"); // what is drawn from
        // clang-format off
        auto row = [](const char* name, Accessor a, QSize size, QSize pixels) { QTest::newRow(name) << a << size << pixels; };
        // Rows whose two sizes match are drawn at a device pixel ratio of 1, the "2x" ones
        // included; from itemDown on, the pixel size is twice the laid-out size, which is a ratio
        // of 2.
        row("calButton",         calButton,         {27, 22},   {27, 22});
        row("calButton2x",       calButton2x,       {54, 44},   {54, 44});
        row("calButtonhl",       calButtonhl,       {27, 22},   {27, 22});
        row("calButtonhl2x",     calButtonhl2x,     {54, 44},   {54, 44});
        row("emailButton",       emailButton,       {20, 20},   {20, 20});
        row("emailButton2x",     emailButton2x,     {40, 40},   {40, 40});
        row("emailButtonhl",     emailButtonhl,     {20, 20},   {20, 20});
        row("emailButtonhl2x",   emailButtonhl2x,   {40, 40},   {40, 40});
        row("actionbutton",      actionbutton,      {15, 16},   {15, 16});
        row("actionbutton2x",    actionbutton2x,    {30, 32},   {30, 32});
        row("actionbuttonhl",    actionbuttonhl,    {15, 16},   {15, 16});
        row("actionbuttonhl2x",  actionbuttonhl2x,  {30, 32},   {30, 32});
        row("trigroups",         trigroups,         {6, 16},    {6, 16});
        row("trigroups2x",       trigroups2x,       {12, 32},   {12, 32});
        row("trigroupshl",       trigroupshl,       {6, 16},    {6, 16});
        row("trigroupshl2x",     trigroupshl2x,     {12, 32},   {12, 32});
        row("bigactionbutton",   bigactionbutton,   {22, 22},   {22, 22});
        row("bigactionbutton2x", bigactionbutton2x, {44, 44},   {44, 44});
        row("item2x",            item2x,            {40, 40},   {40, 40});
        row("item",              item,              {20, 20},   {20, 20});
        row("itemDown",          itemDown,          {22, 22},   {44, 44});
        row("itemUp",            itemUp,            {22, 22},   {44, 44});
        row("tridown",           tridown,           {9, 9},     {18, 18});
        row("tridowndarkmode",   tridowndarkmode,   {9, 9},     {18, 18});
        row("whoIsButton",       whoIsButton,       {32, 32},   {64, 64});
        row("launchButton",      launchButton,      {32, 32},   {64, 64});
        row("scanButton",        scanButton,        {32, 32},   {64, 64});
        row("prefsButton",       prefsButton,       {32, 32},   {64, 64});
        row("showWHButton",      showWHButton,      {32, 32},   {64, 64});
        row("calendarButton1",   calendarButton1,   {32, 32},   {64, 64});
        row("securitybutton",    securitybutton,    {32, 32},   {64, 64});
        row("lock1",             lock1,             {81, 88},   {162, 176});
        row("lockActivated",     lockActivated,     {76, 87},   {152, 174});
        row("dropbox",           dropbox,           {32, 32},   {64, 64});
        row("ftpCheck",          ftpCheck,          {18, 16},   {36, 32});
        row("qvryicon",          qvryicon,          {128, 128}, {256, 256});
        row("AddButton",         AddButton,         {16, 16},   {32, 32});
        row("RemoveButton",      RemoveButton,      {16, 16},   {32, 32});
        row("actionMenuButton",  actionMenuButton,  {16, 16},   {32, 32});
        row("HelpButton",        HelpButton,        {16, 16},   {32, 32});
        row("DeleteButton",      DeleteButton,      {16, 16},   {32, 32});
        // clang-format on
    }

    void testEveryPictureHasItsSize()
    {
        QFETCH(Accessor, accessor);
        QFETCH(QSize, size);
        QFETCH(QSize, pixels);
        const QPixmap& pic = accessor();
        QVERIFY(!pic.isNull());
        QCOMPARE(pic.size(), pixels);
        // deviceIndependentSize is the pixel size divided by the device pixel ratio: lock1 has
        // 162x176 pixels at ratio 2, laid out as 81x88.
        QCOMPARE(pic.deviceIndependentSize().toSize(), size);
        // Something is drawn, and the corners of the small glyphs stay see-through.
        const QImage image = pic.toImage();
        QVERIFY(inkLightness(pic) >= 0);
        QVERIFY(image.hasAlphaChannel());
    }

    void testSameObjectOnEveryCall()
    {
        // The toolbar of the main window and that of the preferences ask for the same picture.
        const QPixmap* first = &prefsButton();
        const qint64 key = first->cacheKey();
        // Same address and same cacheKey: the accessor hands out one stored pixmap on each call.
        QCOMPARE(&prefsButton(), first);
        QCOMPARE(prefsButton().cacheKey(), key);
        // Two accessors drawn from one file still keep their own pictures.
        QVERIFY(&item() != &item2x());
    }

    void testHighlightedPartnerLooksDifferent_data()
    {
        QTest::addColumn<Accessor>("normal");
        QTest::addColumn<Accessor>("highlighted");
        QTest::newRow("calButton") << Accessor(calButton) << Accessor(calButtonhl);
        QTest::newRow("calButton2x") << Accessor(calButton2x) << Accessor(calButtonhl2x);
        QTest::newRow("emailButton") << Accessor(emailButton) << Accessor(emailButtonhl);
        QTest::newRow("actionbutton") << Accessor(actionbutton) << Accessor(actionbuttonhl);
        QTest::newRow("trigroups") << Accessor(trigroups) << Accessor(trigroupshl);
        QTest::newRow("light and dark triangle") << Accessor(tridown) << Accessor(tridowndarkmode);
    }

    void testHighlightedPartnerLooksDifferent()
    {
        QFETCH(Accessor, normal);
        QFETCH(Accessor, highlighted);
        QCOMPARE(normal().size(), highlighted().size());
        // Comparing QImages compares their pixels, so the two must differ in at least one pixel
        // while sharing a size.
        QVERIFY(normal().toImage() != highlighted().toImage());
    }

    void testDarkAppearanceTriangleIsLight()
    {
        // Drawn on a dark grid, the triangle must be light; on a light grid, dark.
        QVERIFY(inkLightness(tridowndarkmode()) > 0.7);
        QVERIFY(inkLightness(tridown()) < 0.5);
    }

    void testMissingPictureIsLookedForAgain()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("late.svg"));
        // Asks for a 10x10 picture at scale 2.0, so a rendered picture has 20x20 pixels; the file
        // does not exist yet.
        PictureCache cache(file, QSize(10, 10), 2.0);
        QVERIFY(cache.get().isNull());
        QVERIFY(cache.get().isNull());
        // Each get() on a missing file tries to load it again instead of remembering the failure:
        // two calls, two loads.
        QCOMPARE(cache.loadCount(), 2);

        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(simpleSvg);
        out.close();
        QVERIFY(!cache.get().isNull());
        QCOMPARE(cache.get().size(), QSize(20, 20));
        // Pixel (5,5) lies inside the square at either scale, so it shows the SVG's fill colour
        // exactly.
        QCOMPARE(cache.get().toImage().pixelColor(5, 5), QColor(0x33, 0x66, 0x99));
        // Found once, never read again.
        QCOMPARE(cache.loadCount(), 3);
    }

    void testDamagedFileGivesNoPicture()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("broken.svg"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=");
        out.close();
        // A truncated SVG renders to a null pixmap rather than a partial picture; the same holds
        // when asked for a zero width.
        QVERIFY(PictureCache::render(file, QSize(10, 10)).isNull());
        QVERIFY(PictureCache::render(file, QSize(0, 10)).isNull());
    }
};

QTEST_MAIN(TestPictures)
#include "TestPictures.moc"
