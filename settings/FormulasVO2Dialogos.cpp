#include "settings/FormulasVO2Dialogos.h"

#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace formulasvo2 {

QString Numero(double valor)
{
    return platform::text::FloatToStr(valor);
}

QWidget *Pagina(QStackedWidget *notebook, const QString &nome, std::initializer_list<QString> linhas)
{
    auto *pagina = new QWidget(notebook);
    pagina->setObjectName(nome);
    pagina->setAutoFillBackground(true);
    QPalette paleta = pagina->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    paleta.setColor(QPalette::WindowText, Qt::black);
    pagina->setPalette(paleta);
    auto *layout = new QVBoxLayout(pagina);
    layout->addStretch();
    Linhas(pagina, linhas);
    notebook->addWidget(pagina);
    return pagina;
}

void Linhas(QWidget *pagina, std::initializer_list<QString> linhas)
{
    auto *layout = static_cast<QVBoxLayout *>(pagina->layout());
    layout->takeAt(layout->count() - 1); // the stretch stays last
    for (const QString &linha : linhas) {
        auto *rotulo = new QLabel(linha, pagina);
        rotulo->setTextFormat(Qt::PlainText);
        layout->addWidget(rotulo);
    }
    layout->addStretch();
}

void LinhaTermos(QWidget *pagina, QLineEdit *&termo1, const char *nome1, QLineEdit *&termo2, const char *nome2)
{
    auto *layout = static_cast<QVBoxLayout *>(pagina->layout());
    layout->takeAt(layout->count() - 1);
    auto *linha = new QHBoxLayout;
    const auto termo = [pagina](const char *nome) {
        auto *edit = new QLineEdit(pagina);
        edit->setObjectName(QString::fromLatin1(nome));
        edit->setFixedWidth(60);
        edit->setAlignment(Qt::AlignRight);
        return edit;
    };
    termo1 = termo(nome1);
    termo2 = termo(nome2);
    linha->addWidget(new QLabel(QStringLiteral("VO2 ="), pagina));
    linha->addWidget(termo1);
    linha->addWidget(new QLabel(QStringLiteral("* VO2(ACSM) +"), pagina));
    linha->addWidget(termo2);
    linha->addStretch();
    layout->addLayout(linha);
    layout->addStretch();
}

QString ACSMCorrida()
{
    return QStringLiteral("VO2 = %1 vel + %2 vel incl + %3   -> corrida").arg(Numero(0.2), Numero(0.9), Numero(3.5));
}

QString ACSMCaminhada()
{
    return QStringLiteral("VO2 = %1 vel + %2 vel incl + %3   -> caminhada").arg(Numero(0.1), Numero(1.8), Numero(3.5));
}

bool TermosAceitos(const QLineEdit &termo1, const QLineEdit &termo2)
{
    using namespace platform::ui;
    using platform::text::StrId;
    double a = 0, b = 0;
    const bool leuA = platform::text::TryStrToFloat(termo1.text(), a);
    const bool leuB = platform::text::TryStrToFloat(termo2.text(), b);
    bool aceitos = true;
    if (!leuA || !leuB) {
        MessageBox(StrId(38666), StrId(38665), MessageIcon::None, MessageButtons::Ok);
        aceitos = false;
    }
    if (leuA && a == 0) {
        MessageBox(StrId(38664), StrId(38665), MessageIcon::None, MessageButtons::Ok);
        aceitos = false;
    }
    return aceitos;
}

} // namespace formulasvo2
