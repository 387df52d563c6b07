#include "ui/widgets/Look.h"

#include <QStringList>

// The pictures are compiled into the static ui library; a static library's
// resources must be registered by hand or the linker drops them.
static void registerUiResources()
{
    Q_INIT_RESOURCE(ui_resources);
}

namespace tarvelo {

void ensureUiResources()
{
    static const bool registered = (registerUiResources(), true);
    (void)registered;
}

QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace tarvelo
