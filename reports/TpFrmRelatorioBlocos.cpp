// The designed blocks of the page composer, one design table each (24 pixels per centimetre;
// font sizes in the designer's points).
#include "components/TGrade.h"
#include "reports/TpFrmRelatorio.h"

namespace {

using T = TTipoControle;
constexpr Qt::Alignment Esquerda = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment Centro = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment Direita = Qt::AlignRight | Qt::AlignTop;

// Page header: the clinic's logo, name, address and telephone, and the report's title.
constexpr TDesenhoControle DesenhoCabecalho[] = {
    {"pShapeCabecalho", T::Forma, 2, 1, 500, 90, 0, false, Esquerda, ""},
    {"pDBImageLogotipo", T::ImagemDB, 27, 5, 144, 54, 0, false, Esquerda, "Usuarios.Logotipo"},
    {"pDBTextClinicaNome", T::TextoDB, 171, 6, 306, 22, 15, true, Centro, "Usuarios.Nome", "Times New Roman"},
    {"pDBTextClinicaEndereco", T::TextoDB, 171, 31, 306, 12, 8, false, Centro, "Usuarios.Endereco"},
    {"pDBTextClinicaTelefone", T::TextoDB, 171, 45, 306, 12, 8, false, Centro, "Usuarios.Telefone"},
    {"pLabelTituloRelatorio", T::Rotulo, 27, 64, 450, 22, 14, true, Centro, "Teste Ergométrico"},
};

// Page footers: the clinic's name and telephone in one thin strip.
constexpr TDesenhoControle Copyright[] = {
    {"pDBTextCopyrightNome", T::TextoDB, 4, 0, 300, 6, 4, false, Esquerda, "Usuarios.Nome"},
    {"pDBTextCopyrightTelefone", T::TextoDB, 310, 0, 190, 6, 4, false, Direita, "Usuarios.Telefone"},
};
constexpr TDesenhoControle CopyrightPaisagem[] = {
    {"pDBTextCopyrightNomePaisagem", T::TextoDB, 4, 0, 420, 6, 4, false, Esquerda, "Usuarios.Nome"},
    {"pDBTextCopyrightTelefonePaisagem", T::TextoDB, 430, 0, 278, 6, 4, false, Direita, "Usuarios.Telefone"},
};

// The grid pattern: one 2 cm tile of millimetre paper.
constexpr TDesenhoControle CarimboGrade = {"pImageCarimboGrade", T::Imagem, 0, 0, 48, 48, 0, false, Esquerda, ""};

} // namespace

void TpFrmRelatorio::CriaBlocos()
{
    pPanelCabecalho = CriaBloco(this, "pPanelCabecalho", 504, 92, 22, DesenhoCabecalho);
    pLabelTituloRelatorio = pPanelCabecalho->Controle(QStringLiteral("pLabelTituloRelatorio"));
    pPanelCopyright = CriaBloco(this, "pPanelCopyright", 504, 6, 0, Copyright);
    pPanelCopyrightPaisagem = CriaBloco(this, "pPanelCopyrightPaisagem", 712, 6, 0, CopyrightPaisagem);
    pImageCarimboGrade = new TControleDeBloco(this, CarimboGrade);
    pImageCarimboGrade->Figura = TGrade::PadraoPapel();
    pImageCarimboGrade->hide();
    CriaBlocosDoRitmo();
    CriaBlocosDasSecoes();
    CriaBlocosDosRegistros();
}
