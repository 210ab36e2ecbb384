#include "review/TpFrmMedidas.h"

#include "components/TCanalMedidas.h"
#include "components/TKinvex.h"
#include "components/TNAXCalibradorMonitor.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "review/TpFrmRegistros.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "settings/TConfiguracoesGerais.h"
#include "settings/TpFrmDialogoConfigGerais.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

namespace cv = platform::canvas;
using platform::text::FormatFloat;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;

constexpr int ZoomMaximo = 10;

// The measure blobs of each field (the slope has no unit scaling) and the row's rhythm copies.
const std::array<const char *, 4> BlobDoTipo{"NivelPTJ", "NivelST", "InclST", "AmplR"};
const std::array<const char *, 4> RitmoDoTipo{"NivelPTJRitmo", "NivelSTRitmo", "InclSTRitmo", "AmplRRitmo"};

const TValoresProporcionaisAAmostragem &Amostragem() { return TValoresProporcionaisAAmostragem::Instancia(); }

// The help page of each measure type.
const std::array<const char *, 5> TextosAjuda{
    "STJ: clique na linha de base (ponto isoelétrico, antes do QRS) e depois no ponto J, fim do QRS.\n"
    "O valor é o desnível do ponto J em relação à linha de base.",
    "STY: clique na linha de base e depois no ponto J. O ponto Y fica após o ponto J pela distância\n"
    "escolhida em Opções, Tempo após ponto J. A inclinação do ST é medida ao mesmo tempo.",
    "InclST: clique na linha de base e depois no ponto J; a inclinação é a variação entre o ponto J\n"
    "e o ponto Y dividida pelo tempo entre eles (mV/s).",
    "Amp R: clique na linha de base e depois no pico da onda R.",
    "FC: clique em um pico R e depois no pico R dois batimentos adiante (dois intervalos R-R)."};

// The small figure of a help page: a schematic beat on its baseline with the points the user
// clicks for that measure (1 and 2, and Y where it applies); the heart rate's shows three beats.
class FiguraAjuda final : public QWidget {
public:
    FiguraAjuda(int tipo, QWidget *pai) : QWidget(pai), tipo_(tipo)
    {
        setObjectName(QStringLiteral("pImageAjuda%1").arg(tipo + 1));
        setFixedSize(200, 72);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DashLine));
        p.drawLine(0, LinhaDeBase, width(), LinhaDeBase);
        // One beat: P wave, QRS, an elevated ST segment, T wave; x0 is where it starts.
        const auto batimento = [](int x0) {
            return QList<QPointF>{{x0 + 0.0, 48}, {x0 + 6.0, 44}, {x0 + 12.0, 48}, {x0 + 18.0, 48}, {x0 + 22.0, 53},
                                  {x0 + 28.0, 8},  {x0 + 34.0, 62}, {x0 + 38.0, 40}, {x0 + 50.0, 37}, {x0 + 60.0, 28},
                                  {x0 + 70.0, 48}};
        };
        QPolygonF tracado;
        if (tipo_ == TpFrmMedidas::TipoFC) {
            tracado << QPointF(0, LinhaDeBase);
            for (int x0 : {4, 66, 128})
                tracado << batimento(x0);
        } else {
            tracado << QPointF(0, LinhaDeBase) << batimento(40) << QPointF(width(), LinhaDeBase);
        }
        p.setPen(QPen(QColor(0, 0, 0x80), 1.5));
        p.drawPolyline(tracado);
        // The points of the measure: baseline before the QRS, J, Y and the R peaks.
        const QPointF base(55, LinhaDeBase), j(78, 40), y(90, 37), r(68, 8);
        switch (tipo_) {
        case TpFrmMedidas::TipoSTJ: Ponto(p, base, "1"); Ponto(p, j, "2"); Desnivel(p, j); break;
        case TpFrmMedidas::TipoST: Ponto(p, base, "1"); Ponto(p, j, "2"); Ponto(p, y, "Y"); Desnivel(p, y); break;
        case TpFrmMedidas::TipoInclST:
            Ponto(p, base, "1");
            Ponto(p, j, "2");
            Ponto(p, y, "Y");
            p.setPen(QPen(QColor(0xc0, 0, 0), 2));
            p.drawLine(j, y);
            break;
        case TpFrmMedidas::TipoAmpR: Ponto(p, base, "1"); Ponto(p, r, "2"); Desnivel(p, r); break;
        default: Ponto(p, QPointF(32, 8), "1"); Ponto(p, QPointF(156, 8), "2"); break;
        }
    }

private:
    static constexpr int LinhaDeBase = 48;
    static void Ponto(QPainter &p, const QPointF &onde, const char *nome)
    {
        p.setPen(QPen(QColor(0xc0, 0, 0), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(onde, 3.5, 3.5);
        p.setPen(QColor(0xc0, 0, 0));
        p.drawText(QRectF(onde.x() + 5, std::max(0.0, onde.y() - 15), 14, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(nome));
    }
    // The level measured: from the baseline to the point.
    static void Desnivel(QPainter &p, const QPointF &ate)
    {
        p.setPen(QPen(QColor(0, 0x80, 0), 1));
        p.drawLine(QPointF(ate.x(), LinhaDeBase), ate);
    }
    int tipo_;
};

QToolButton *Botao(QWidget *pai, QHBoxLayout *l, const char *nome, const QString &texto)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    l->addWidget(b);
    return b;
}

QLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto = {})
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// One float of a 13-float blob, the blob padded with zeros to 52 bytes when shorter.
float LeFloat(const QByteArray &blob, int slot)
{
    if (blob.size() < 4 * (slot + 1))
        return 0.0f;
    return std::bit_cast<float>(qFromLittleEndian<std::uint32_t>(blob.constData() + 4 * slot));
}
QByteArray GravaFloat(QByteArray blob, int slot, float valor)
{
    if (blob.size() < 52)
        blob.append(QByteArray(52 - blob.size(), '\0'));
    qToLittleEndian<std::uint32_t>(std::bit_cast<std::uint32_t>(valor), blob.data() + 4 * slot);
    return blob;
}

void Pinta(QLineEdit *e, bool amarelo)
{
    e->setStyleSheet(amarelo ? QStringLiteral("background: yellow;") : QStringLiteral("background: white;"));
}

} // namespace

TpFrmMedidas::TpFrmMedidas(QWidget *owner) : FormularioRoteirizado(owner)
{
    setObjectName(QStringLiteral("pFrmMedidas"));
    setWindowTitle(QStringLiteral("Medidas"));
    setMaximumSize(LarguraMaxima, AlturaMaxima);
    pFrmMedidas = this;
    Configuracoes = pFrmDialogoConfigGerais;

    // Menus.
    pMainMenu = new QMenuBar(this);
    QMenu *visualizar = pMainMenu->addMenu(QStringLiteral("&Visualizar"));
    pMenuItemMaisZoom = visualizar->addAction(QStringLiteral("&Mais zoom"));
    pMenuItemMenosZoom = visualizar->addAction(QStringLiteral("M&enos zoom"));
    pMenuItemSair = visualizar->addAction(QStringLiteral("&Sair"));
    QMenu *opcoes = pMainMenu->addMenu(QString::fromUtf8("&Opções"));
    pMenuItemPosAutomatico = opcoes->addAction(QString::fromUtf8("&Posicionamento automático na próxima medida"));
    pMenuItemPosAutomatico->setCheckable(true);
    QMenu *tempo = opcoes->addMenu(QString::fromUtf8("&Tempo após ponto J"));
    pMenuItemRegra[0] = tempo->addAction(QStringLiteral("Tempo R-R sobre 16"));
    pMenuItemRegra[1] = tempo->addAction(QStringLiteral("Tempo R-R sobre 8"));
    pMenuItemRegra[2] = tempo->addAction(QStringLiteral("&80 ms"));
    for (int i = 0; i < 3; ++i) {
        pMenuItemRegra[std::size_t(i)]->setCheckable(true);
        connect(pMenuItemRegra[std::size_t(i)], &QAction::triggered, this, [this, i] { EscolheRegra(i); });
    }
    QMenu *unidade = opcoes->addMenu(QStringLiteral("&Medida de amplitude"));
    pMenuItemMv = unidade->addAction(QStringLiteral("mV"));
    pMenuItemMm = unidade->addAction(QStringLiteral("mm"));
    pMenuItemMv->setCheckable(true);
    pMenuItemMm->setCheckable(true);
    connect(pMenuItemMv, &QAction::triggered, this, [this] { EscolheUnidade(false); });
    connect(pMenuItemMm, &QAction::triggered, this, [this] { EscolheUnidade(true); });

    // Toolbar.
    auto *barra = new QHBoxLayout;
    pToolbarButtonSair = Botao(this, barra, "pToolbarButtonSair", QStringLiteral("Sair"));
    pToolbarButtonZoomMais = Botao(this, barra, "pToolbarButtonZoomMais", QStringLiteral("Zoom +"));
    pToolbarButtonZoomMais->setCheckable(true);
    pToolbarButtonZoomMenos = Botao(this, barra, "pToolbarButtonZoomMenos", QStringLiteral("Zoom -"));
    pToolbarButtonCursor = Botao(this, barra, "pToolbarButtonCursor", QStringLiteral("Cursor"));
    pToolbarButtonCampo = Botao(this, barra, "pToolbarButtonCampo", QStringLiteral("Campo"));
    pToolbarButtonCampo->setCheckable(true);
    barra->addSpacing(20);
    barra->addWidget(new QLabel(QStringLiteral("Registro"), this));
    pComboBoxRegistroNumero = new QComboBox(this);
    pComboBoxRegistroNumero->setObjectName(QStringLiteral("pComboBoxRegistroNumero"));
    barra->addWidget(pComboBoxRegistroNumero);
    barra->addWidget(new QLabel(QString::fromUtf8("Derivação"), this));
    pComboBoxDerivacoes = new QComboBox(this);
    pComboBoxDerivacoes->setObjectName(QStringLiteral("pComboBoxDerivacoes"));
    barra->addWidget(pComboBoxDerivacoes);
    barra->addStretch();
    connect(pToolbarButtonSair, &QToolButton::clicked, this, [this] { SairClick(); });
    connect(pMenuItemSair, &QAction::triggered, this, [this] { SairClick(); });
    connect(pToolbarButtonZoomMais, &QToolButton::toggled, this, [this](bool b) { ZoomMais(b); });
    connect(pMenuItemMaisZoom, &QAction::triggered, this, [this] { pToolbarButtonZoomMais->toggle(); });
    connect(pToolbarButtonZoomMenos, &QToolButton::clicked, this, [this] { ZoomMenos(); });
    connect(pMenuItemMenosZoom, &QAction::triggered, this, [this] { ZoomMenos(); });
    connect(pToolbarButtonCursor, &QToolButton::clicked, this, [this] { CursorClick(); });
    connect(pToolbarButtonCampo, &QToolButton::toggled, pMenuItemPosAutomatico, &QAction::setChecked);
    connect(pMenuItemPosAutomatico, &QAction::toggled, pToolbarButtonCampo, &QToolButton::setChecked);
    connect(pComboBoxRegistroNumero, &QComboBox::currentIndexChanged, this,
            [this] { pComboBoxRegistroNumeroChange(); });
    connect(pComboBoxDerivacoes, &QComboBox::currentIndexChanged, this, [this] { pComboBoxDerivacoesChange(); });

    // The traces with their axis labels.
    auto *grade = new QGridLayout;
    grade->setHorizontalSpacing(2);
    auto *amplitudes = new QVBoxLayout;
    auto *amplitudesM = new QVBoxLayout;
    for (int i = 4; i >= 0; --i) {
        pLabelAmplitude[std::size_t(i)] = Rotulo(this, QStringLiteral("pLabelAmplitude%1_microV").arg(i + 1));
        pLabelAmplitudeM[std::size_t(i)] = Rotulo(this, QStringLiteral("pLabelAmplitudeM%1_microV").arg(i + 1));
        pLabelAmplitude[std::size_t(i)]->setMinimumWidth(46);
        pLabelAmplitudeM[std::size_t(i)]->setMinimumWidth(46);
        pLabelAmplitude[std::size_t(i)]->setAlignment(Qt::AlignRight);
        pLabelAmplitudeM[std::size_t(i)]->setAlignment(Qt::AlignRight);
        amplitudes->addWidget(pLabelAmplitude[std::size_t(i)]);
        amplitudesM->addWidget(pLabelAmplitudeM[std::size_t(i)]);
        if (i > 0) {
            amplitudes->addStretch();
            amplitudesM->addStretch();
        }
    }
    pPaintBoxCanal = new cv::TCanvasPanel(this);
    pPaintBoxCanal->setObjectName(QStringLiteral("pPaintBoxCanal"));
    pPaintBoxCanal->setFixedSize(733, 300);
    pPaintBoxCanal->SetColor(cv::clNavy);
    pPaintBoxMedia = new cv::TCanvasPanel(this);
    pPaintBoxMedia->setObjectName(QStringLiteral("pPaintBoxMedia"));
    pPaintBoxMedia->setFixedSize(180, 300);
    pPaintBoxMedia->SetColor(cv::clNavy);
    auto *tempos = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        pLabelTempo[std::size_t(i)] = Rotulo(this, QStringLiteral("pLabelTempo%1_ms").arg(i + 1));
        pLabelTempo[std::size_t(i)]->setMinimumWidth(40);
        pLabelTempo[std::size_t(i)]->setAlignment(i == 0 ? Qt::AlignLeft : (i == 4 ? Qt::AlignRight : Qt::AlignHCenter));
        tempos->addWidget(pLabelTempo[std::size_t(i)]);
        if (i < 4)
            tempos->addStretch();
    }
    auto *temposM = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        pLabelTempoM[std::size_t(i)] = Rotulo(this, QStringLiteral("pLabelTempoM%1_ms").arg(i + 1));
        pLabelTempoM[std::size_t(i)]->setMinimumWidth(40);
        pLabelTempoM[std::size_t(i)]->setAlignment(i == 0 ? Qt::AlignLeft : (i == 2 ? Qt::AlignRight : Qt::AlignHCenter));
        temposM->addWidget(pLabelTempoM[std::size_t(i)]);
        if (i < 2)
            temposM->addStretch();
    }
    pLabelMv = Rotulo(this, QStringLiteral("pLabelMv"));
    pLabelMvM = Rotulo(this, QStringLiteral("pLabelMvM"));
    grade->addWidget(pLabelMv, 0, 0);
    grade->addLayout(amplitudes, 1, 0);
    grade->addWidget(pPaintBoxCanal, 1, 1);
    grade->addLayout(tempos, 2, 1);
    grade->addWidget(pLabelMvM, 0, 2);
    grade->addLayout(amplitudesM, 1, 2);
    grade->addWidget(pPaintBoxMedia, 1, 3);
    grade->addLayout(temposM, 2, 3);
    grade->addWidget(Rotulo(this, QStringLiteral("pLabelMs"), QStringLiteral("ms")), 3, 1, Qt::AlignRight);

    // The measure fields (pPanelCanalBotoes), the deltas and the help pages.
    auto *campos = new QGridLayout;
    pLabelPTJ = Rotulo(this, QStringLiteral("pLabelPTJ"));
    pLabelST = Rotulo(this, QStringLiteral("pLabelST"));
    pLabelInclST = Rotulo(this, QStringLiteral("pLabelInclST"));
    pLabelAmpR = Rotulo(this, QStringLiteral("pLabelAmpR"));
    pLabelFC = Rotulo(this, QStringLiteral("pLabelFC"), QStringLiteral("FC (bpm)"));
    const std::array<QLabel *, 5> rotulos{pLabelPTJ, pLabelST, pLabelInclST, pLabelAmpR, pLabelFC};
    for (int i = 0; i < 5; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setMaxLength(6);
        e->setFixedWidth(70);
        Pinta(e, false);
        e->installEventFilter(this);
        Edits[std::size_t(i)] = e;
        campos->addWidget(rotulos[std::size_t(i)], 0, i);
        campos->addWidget(e, 1, i);
        connect(e, &QLineEdit::editingFinished, this, [this, e, i] {
            if (i == TipoFC)
                ValidaInteiro(e);
            else
                ValidaDecimal(e);
        });
    }
    for (int i = 0; i < 4; ++i)
        setTabOrder(Edits[std::size_t(i)], Edits[std::size_t(i + 1)]);
    pLabelMedidaDeltaX = Rotulo(this, QStringLiteral("pLabelMedidaDeltaX"));
    pLabelMedidaDeltaY = Rotulo(this, QStringLiteral("pLabelMedidaDeltaY"));
    pLabelEscala = Rotulo(this, QStringLiteral("pLabelEscala"));
    campos->addWidget(pLabelMedidaDeltaX, 0, 5);
    campos->addWidget(pLabelMedidaDeltaY, 1, 5);
    campos->addWidget(pLabelEscala, 0, 6, 2, 1);
    pPageControlAjuda = new QStackedWidget(this);
    pPageControlAjuda->setObjectName(QStringLiteral("pPageControlAjuda"));
    for (int tipo = 0; tipo < int(TextosAjuda.size()); ++tipo) {
        auto *pagina = new QWidget(pPageControlAjuda);
        auto *h = new QHBoxLayout(pagina);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new FiguraAjuda(tipo, pagina), 0, Qt::AlignTop);
        auto *texto = new QLabel(QString::fromUtf8(TextosAjuda[std::size_t(tipo)]), pagina);
        texto->setWordWrap(true);
        h->addWidget(texto, 1);
        pPageControlAjuda->addWidget(pagina);
    }

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setMenuBar(pMainMenu);
    v->addLayout(barra);
    v->addLayout(grade);
    v->addLayout(campos);
    v->addWidget(pPageControlAjuda);

    if (TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
        m != nullptr && m->pClientDataSetRegistros.Active()) {
        pClientDataSetRegistros.CloneCursor(m->pClientDataSetRegistros);
        pClientDataSetRegistros.FieldByName(QStringLiteral("Tempo")).SetDisplayFormat(QStringLiteral("nn:ss"));
        pClientDataSetRegistros.BeforePost = [this](platform::db::TClientDataSet &d) { AntesDeGravar(d); };
    }
}

TpFrmMedidas::~TpFrmMedidas()
{
    CanalTracado.reset();
    CanalMedia.reset();
    if (pFrmMedidas == this)
        pFrmMedidas = nullptr;
}

void TpFrmMedidas::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    if (!event->spontaneous() && !CanalTracado)
        FormShow();
}

bool TpFrmMedidas::EmMm() const { return UnidadeEmMm; }

QString TpFrmMedidas::Formata(double valor) const { return FormatFloat(QStringLiteral("0.00"), valor); }

double TpFrmMedidas::EmMs(int amostras) const { return double(amostras) / (Amostragem().GetAmostragem() * 0.001); }

// ---- Opening ----

void TpFrmMedidas::FormShow()
{
    TpDataModuleKinvexFirebird *m = pDataModuleKinvexFirebird;
    if (m == nullptr || !pClientDataSetRegistros.Active() || pClientDataSetRegistros.IsEmpty())
        return;
    platform::db::TClientDataSet &r = pClientDataSetRegistros;
    // 1.
    r.SetRecNo(m->pClientDataSetRegistros.RecNo());
    const platform::db::TClientDataSet &ergo = m->pClientDataSetErgometrias;
    NumeroDerivacoes = ergo.FieldByName(QStringLiteral("NumeroDerivacoes")).AsInteger();
    if (NumeroDerivacoes != 3 && NumeroDerivacoes != 12)
        NumeroDerivacoes = 13;
    Amplitude1mV = pKinvex != nullptr && pKinvex->pCalibradorMonitor != nullptr
                       ? pKinvex->pCalibradorMonitor->FPegaAmplitude1mV()
                       : 0;
    if (Amplitude1mV <= 0)
        Amplitude1mV = 200;

    const int s = Amostragem().GetAmostrasPorBloco();
    const int mm = Amostragem().GetAmostrasPorMedia();
    BufferAmostras.assign(std::size_t(13) * std::size_t(s), 0);
    BufferMedias.assign(std::size_t(13) * std::size_t(mm), 0);
    BufferMedia.assign(std::size_t(2) * std::size_t(mm), 0);
    CanalTracado = std::make_unique<TCanalMedidas>(pPaintBoxCanal, BufferAmostras.data(), s, Amplitude1mV);
    CanalMedia = std::make_unique<TCanalMedidas>(pPaintBoxMedia, BufferMedia.data(), 2 * mm, Amplitude1mV);
    for (TCanalMedidas *c : {CanalTracado.get(), CanalMedia.get()}) {
        // The blocks are at the exam's rate: times in real milliseconds.
        c->TaxaAmostragem = Amostragem().GetAmostragem();
        c->AoMedir = [this](void *) { MostraDeltas(); };
        c->AoConcluir = [this](void *) { ConcluiMedida(); };
        c->AoAmpliar = [this](void *) { ConcluiZoom(); };
    }

    const QSignalBlocker b1(pComboBoxDerivacoes), b2(pComboBoxRegistroNumero);
    // 2.
    pComboBoxDerivacoes->clear();
    if (NumeroDerivacoes == 3) {
        for (int k = 1; k <= 3; ++k)
            pComboBoxDerivacoes->addItem(ergo.FieldByName(QStringLiteral("NomeCanal%1_3Der").arg(k)).AsString());
    } else {
        for (int k = 1; k <= NumeroDerivacoes; ++k)
            pComboBoxDerivacoes->addItem(ergo.FieldByName(QStringLiteral("NomeCanal%1_13Der").arg(k)).AsString());
    }
    Derivacao = 1;
    // 3.
    const int linha = r.RecNo();
    pComboBoxRegistroNumero->clear();
    r.First();
    while (!r.Eof()) {
        pComboBoxRegistroNumero->addItem(QString::number(r.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger()));
        r.Next();
    }
    r.SetRecNo(linha);
    pComboBoxRegistroNumero->setCurrentIndex(linha - 1);
    RegistroExibido = linha - 1;
    // 4.
    const bool mmUnidade = Configuracoes != nullptr && Configuracoes->UnidadeAmplitude != 0;
    UnidadeEmMm = mmUnidade;
    pMenuItemMv->setChecked(!mmUnidade);
    pMenuItemMm->setChecked(mmUnidade);
    pLabelMedidaDeltaX->setText(QStringLiteral("Delta X:"));
    pLabelMedidaDeltaY->setText(QStringLiteral("Delta Y:"));
    pComboBoxDerivacoes->setCurrentIndex(Derivacao);
    DerivacaoExibida = Derivacao;
    CarregaDerivacao();
    // 5.
    const bool automatico = Configuracoes == nullptr || Configuracoes->PosAutomaticoCampoMedidas;
    pMenuItemPosAutomatico->setChecked(automatico);
    pToolbarButtonCampo->setChecked(automatico);
    RegraPontoY = Configuracoes != nullptr ? Configuracoes->TempoAposY_MedidaST : 2;
    if (RegraPontoY >= 0 && RegraPontoY <= 2)
        for (int i = 0; i < 3; ++i)
            pMenuItemRegra[std::size_t(i)]->setChecked(i == RegraPontoY);
    Edits[0]->setFocus();
    Edit4Enter(Edits[0]);
}

int TpFrmMedidas::SlotMedidas() const { return NumeroDerivacoes == 3 && Derivacao == 2 ? 6 : Derivacao; }

void TpFrmMedidas::LeAmostras(const QString &campo, std::vector<std::int16_t> &buffer, int bytes)
{
    TpFrmRegistros::LeBlobAmostras(pClientDataSetRegistros.FieldByName(campo).AsBytes(), buffer, bytes);
}

void TpFrmMedidas::CarregaMedidas()
{
    platform::db::TClientDataSet &r = pClientDataSetRegistros;
    const int s = Amostragem().GetAmostrasPorBloco();
    const int m = Amostragem().GetAmostrasPorMedia();
    const int blocos = NumeroDerivacoes;
    LeAmostras(QStringLiteral("Amostras"), BufferAmostras, 2 * blocos * s);
    LeAmostras(QStringLiteral("Medias"), BufferMedias, 2 * blocos * m);
    // The stored length counts samples of one block: never beyond it.
    ComprimentoMedias = std::clamp(r.FieldByName(QStringLiteral("ComprimentoMedias")).AsInteger(), 0, m);
    RegistroCarregado = r.FieldByName(QStringLiteral("NumeroRegistro")).AsInteger();
    const int slot = SlotMedidas();
    const double fator = EmMm() ? 10.0 : 1.0;
    for (int t : {TipoSTJ, TipoST, TipoAmpR}) {
        const int b = t == TipoAmpR ? 3 : t;
        const float v = LeFloat(r.FieldByName(QLatin1String(BlobDoTipo[std::size_t(b)])).AsBytes(), slot);
        Edits[std::size_t(t)]->setText(Formata(double(v) * fator));
    }
    Edits[TipoInclST]->setText(Formata(double(LeFloat(r.FieldByName(QStringLiteral("InclST")).AsBytes(), slot))));
    FrequenciaCardiaca = r.FieldByName(QStringLiteral("Fc")).AsInteger();
    Edits[TipoFC]->setText(QString::number(FrequenciaCardiaca));
    Modificado = false;
    // The field in use now holds this record's value.
    ValorAoEntrar = ValorDe(TipoMedida);
    TextoAoEntrar = Edits[std::size_t(TipoMedida)]->text();
    TextoAoEntrarST = Edits[TipoST]->text();
}

void TpFrmMedidas::CarregaDerivacao()
{
    if (!CanalTracado)
        return;
    // 1.
    CarregaMedidas();
    const int s = Amostragem().GetAmostrasPorBloco();
    const int m = Amostragem().GetAmostrasPorMedia();
    // The lead's block: blocks are stored in lead box order (three blocks for 3 leads).
    const int bloco = std::clamp(Derivacao, 0, 12);
    // 2.
    CanalTracado->CarregaAmostras(BufferAmostras.data() + std::size_t(bloco) * s, s);
    // 3. The beat centred in 2M samples, its ends repeated outwards.
    const std::int16_t *beat = BufferMedias.data() + std::size_t(bloco) * m;
    const int l = ComprimentoMedias;
    const int inicio = l / 2;
    for (int i = 0; i < 2 * m; ++i) {
        std::int16_t v = 0;
        if (l > 0)
            v = i < inicio ? beat[0] : (i < inicio + l ? beat[i - inicio] : beat[l - 1]);
        BufferMedia[std::size_t(i)] = v;
    }
    CanalMedia->CarregaAmostras(BufferMedia.data(), 2 * m);
    // 4.
    NiveisZoom = 0;
    {
        const QSignalBlocker b(pToolbarButtonZoomMais);
        pToolbarButtonZoomMais->setChecked(false);
    }
    AtualizaBotoesZoom();
    AtualizaEscalas();
    AjustaDeslocamento();
}

// ---- Fields ----

int TpFrmMedidas::DeslocamentoDaRegra() const
{
    const int r = Amostragem().GetAmostragem();
    switch (RegraPontoY) {
    case 0:
        return FrequenciaCardiaca > 0 ? (r * 60) / (FrequenciaCardiaca * 16) : 0;
    case 1:
        return FrequenciaCardiaca > 0 ? (r * 60) / (FrequenciaCardiaca * 8) : 0;
    default:
        return 24 * (r / 300);
    }
}

void TpFrmMedidas::AjustaDeslocamento()
{
    const int d = TipoMedida == TipoST || TipoMedida == TipoInclST ? DeslocamentoDaRegra() : 0;
    for (TCanalMedidas *c : {CanalTracado.get(), CanalMedia.get()})
        if (c != nullptr)
            c->DeslocamentoY = d;
}

bool TpFrmMedidas::LeNumero(const QString &texto, double &valor)
{
    if (platform::text::TryStrToFloat(texto, valor))
        return true;
    QString outro = texto;
    const qsizetype virgula = outro.indexOf(u',');
    if (virgula >= 0)
        outro[virgula] = u'.';
    else if (const qsizetype ponto = outro.indexOf(u'.'); ponto >= 0)
        outro[ponto] = u',';
    return platform::text::TryStrToFloat(outro, valor);
}

double TpFrmMedidas::ValorDe(int tipo) const
{
    double v = 0;
    if (!LeNumero(Edits[std::size_t(tipo)]->text(), v))
        v = 0;
    return v;
}

void TpFrmMedidas::Edit4Enter(QLineEdit *edit)
{
    const int tipo = int(std::find(Edits.begin(), Edits.end(), edit) - Edits.begin());
    if (tipo >= 5)
        return;
    Pinta(Edits[std::size_t(std::clamp(TipoMedida, 0, 4))], false);
    TipoMedida = tipo;
    Pinta(edit, true);
    pPageControlAjuda->setCurrentIndex(tipo);
    AjustaDeslocamento();
    ValorAoEntrar = ValorDe(tipo);
    TextoAoEntrar = edit->text();
    TextoAoEntrarST = Edits[TipoST]->text();
}

void TpFrmMedidas::EscolheRegra(int regra)
{
    RegraPontoY = regra;
    for (int i = 0; i < 3; ++i)
        pMenuItemRegra[std::size_t(i)]->setChecked(i == regra);
    AjustaDeslocamento();
}

bool TpFrmMedidas::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *e = qobject_cast<QLineEdit *>(objeto);
    if (e != nullptr && evento->type() == QEvent::FocusIn)
        Edit4Enter(e);
    if (e == Edits[TipoFC] && evento->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(evento);
        if (!k->text().isEmpty()) {
            QChar tecla = k->text().at(0);
            TpDataModuleKinvexFirebird::ValidaTeclaNoIntervalo(*e, tecla, 0, FCMaxima);
            if (tecla.isNull())
                return true;
        }
    }
    return ModalDialog::eventFilter(objeto, evento);
}

void TpFrmMedidas::ValidaDecimal(QLineEdit *edit)
{
    double v = 0;
    if (!LeNumero(edit->text(), v)) {
        MessageBox(StrId(47311), StrId(47322), MessageIcon::Error, MessageButtons::Ok);
        v = ValorAoEntrar;
    }
    edit->setText(Formata(v));
    if (Formata(ValorAoEntrar) != edit->text())
        Modificado = true;
}

void TpFrmMedidas::ValidaInteiro(QLineEdit *edit)
{
    int v = 0;
    if (!platform::text::TryStrToInt(edit->text(), v)) {
        MessageBox(StrId(47311), StrId(47322), MessageIcon::Error, MessageButtons::Ok);
        edit->setText(QString::number(int(std::trunc(ValorAoEntrar))));
    }
    if (QString::number(int(std::trunc(ValorAoEntrar))) != edit->text())
        Modificado = true;
}

// ---- Measuring ----

TCanalMedidas &TpFrmMedidas::CanalMedindo() { return CanalTracado->Ativo ? *CanalTracado : *CanalMedia; }

void TpFrmMedidas::MostraDeltas()
{
    TCanalMedidas &c = CanalMedindo();
    const double a = Amplitude1mV;
    double dx = 0, dy = 0;
    switch (TipoMedida) {
    case TipoST:
        dx = EmMs(std::abs(c.AmostraY - c.AmostraInicial));
        dy = (c.ValorY - c.ValorInicial) / a;
        break;
    case TipoInclST:
        dx = EmMs(std::abs(c.AmostraY - c.AmostraFinal));
        dy = (c.ValorY - c.ValorFinal) / a;
        if (dx > 0)
            Edits[TipoInclST]->setText(Formata(dy * 1000 / dx));
        break;
    default:
        dx = EmMs(std::abs(c.AmostraFinal - c.AmostraInicial));
        dy = (c.ValorFinal - c.ValorInicial) / a;
    }
    pLabelMedidaDeltaX->setText(QStringLiteral("Delta X:  %1 ms").arg(qint64(std::trunc(dx))));
    pLabelMedidaDeltaY->setText(EmMm() ? QStringLiteral("Delta Y:  ") + Formata(dy * 10) + QStringLiteral(" mm")
                                       : QStringLiteral("Delta Y:  ") + Formata(dy) + QStringLiteral(" mV"));
}

void TpFrmMedidas::ConcluiMedida()
{
    TCanalMedidas &c = CanalMedindo();
    const double dx = EmMs(std::abs(c.AmostraFinal - c.AmostraInicial));
    if (!(dx > 0))
        return;
    const double a = Amplitude1mV;
    const double fator = EmMm() ? 10.0 : 1.0;
    QLineEdit *campo = Edits[std::size_t(std::clamp(TipoMedida, 0, 4))];
    const QString antes = campo->text();
    const QString inclAntes = Edits[TipoInclST]->text();
    switch (TipoMedida) {
    case TipoSTJ:
    case TipoAmpR:
        campo->setText(Formata((c.ValorFinal - c.ValorInicial) / a * fator));
        break;
    case TipoST:
    case TipoInclST: {
        Edits[TipoST]->setText(Formata((c.ValorY - c.ValorInicial) / a * fator));
        const double dt = EmMs(std::abs(c.AmostraY - c.AmostraFinal));
        if (dt > 0)
            Edits[TipoInclST]->setText(Formata((c.ValorY - c.ValorFinal) / a * 1000 / dt));
        break;
    }
    default: {
        const int fc = int(std::trunc(120000 / dx + 0.5));
        if (fc > FCMaxima) {
            MessageBox(StrId(49690), StrId(47322), MessageIcon::Error, MessageButtons::Ok);
            return;
        }
        campo->setText(QString::number(fc));
    }
    }
    // The slope may have been shown while measuring: it is compared with its text on entry.
    const bool dois = TipoMedida == TipoST || TipoMedida == TipoInclST;
    if (dois ? Edits[TipoST]->text() != (TipoMedida == TipoST ? antes : TextoAoEntrarST) ||
                   Edits[TipoInclST]->text() != (TipoMedida == TipoInclST ? TextoAoEntrar : inclAntes)
             : campo->text() != antes)
        Modificado = true;
    if (pMenuItemPosAutomatico->isChecked()) {
        Pinta(campo, false);
        int proximo = (TipoMedida + 1) % 5;
        if (proximo == TipoInclST)
            proximo = TipoAmpR;
        Edits[std::size_t(proximo)]->setFocus();
        Edit4Enter(Edits[std::size_t(proximo)]);
    }
}

// ---- Units and scales ----

void TpFrmMedidas::EscolheUnidade(bool mm)
{
    // The items show the unit in force whatever the click did to their check marks.
    pMenuItemMm->setChecked(mm);
    pMenuItemMv->setChecked(!mm);
    if (UnidadeEmMm == mm)
        return;
    UnidadeEmMm = mm;
    AtualizaEscalas();
    if (mm)
        ConverteParaMm();
    else
        ConverteParaMv();
}

void TpFrmMedidas::ConverteParaMm()
{
    for (int t : {TipoSTJ, TipoST, TipoAmpR})
        Edits[std::size_t(t)]->setText(Formata(ValorDe(t) * 10));
}

void TpFrmMedidas::ConverteParaMv()
{
    for (int t : {TipoSTJ, TipoST, TipoAmpR})
        Edits[std::size_t(t)]->setText(Formata(ValorDe(t) * 0.1));
}

void TpFrmMedidas::AtualizaEscalas()
{
    if (!CanalTracado)
        return;
    const double fator = EmMm() ? 10.0 : 1.0;
    const auto amplitudes = [&](const TCanalMedidas &c, const std::array<QLabel *, 5> &rotulos) {
        const double topo = c.TopoMicroVolts * 0.001 * fator;
        const double base = c.BaseMicroVolts * 0.001 * fator;
        const double centro = (topo + base) / 2;
        const std::array<double, 5> v{base, (base + centro) / 2, centro, (topo + centro) / 2, topo};
        for (int i = 0; i < 5; ++i)
            rotulos[std::size_t(i)]->setText(Formata(v[std::size_t(i)]) + QStringLiteral(" -"));
    };
    amplitudes(*CanalTracado, pLabelAmplitude);
    amplitudes(*CanalMedia, pLabelAmplitudeM);
    {
        const int s = int(std::trunc(CanalTracado->InicioMs));
        const int e = int(std::trunc(CanalTracado->FimMs));
        const int h = (s + e) / 2;
        const std::array<int, 5> t{s, (s + h) / 2, h, (h + e) / 2, e};
        for (int i = 0; i < 5; ++i)
            pLabelTempo[std::size_t(i)]->setText(QString::number(t[std::size_t(i)]));
    }
    {
        const int s = int(std::trunc(CanalMedia->InicioMs));
        const int e = int(std::trunc(CanalMedia->FimMs));
        const std::array<int, 3> t{s, (s + e) / 2, e};
        for (int i = 0; i < 3; ++i)
            pLabelTempoM[std::size_t(i)]->setText(QString::number(t[std::size_t(i)]));
    }
    const bool mm = EmMm();
    pLabelMv->setText(mm ? QStringLiteral("mm") : QStringLiteral("mV"));
    pLabelMvM->setText(pLabelMv->text());
    pLabelST->setText(mm ? QStringLiteral("STY (mm)") : QStringLiteral("STY (mV)"));
    // The slope is always shown and stored in mV/s.
    pLabelInclST->setText(LoadStr(StrId(49689)));
    pLabelAmpR->setText(LoadStr(StrId(mm ? 47318 : 49688)));
    pLabelPTJ->setText(mm ? QStringLiteral("STJ (mm)") : QStringLiteral("STJ (mV)"));
    pLabelEscala->setText(NiveisZoom == 0 ? LoadStr(StrId(47316)) : QString());
}

// ---- Zoom and cursor ----

void TpFrmMedidas::AtualizaBotoesZoom()
{
    pToolbarButtonZoomMais->setEnabled(NiveisZoom < ZoomMaximo);
    pMenuItemMaisZoom->setEnabled(NiveisZoom < ZoomMaximo);
    pToolbarButtonZoomMenos->setEnabled(NiveisZoom > 0);
    pMenuItemMenosZoom->setEnabled(NiveisZoom > 0);
}

void TpFrmMedidas::ZoomMais(bool ligado)
{
    for (TCanalMedidas *c : {CanalTracado.get(), CanalMedia.get()})
        if (c != nullptr) {
            if (ligado)
                c->LigaZoom();
            else
                c->DesligaZoom();
        }
}

void TpFrmMedidas::ConcluiZoom()
{
    for (TCanalMedidas *c : {CanalTracado.get(), CanalMedia.get()})
        c->DesligaZoom();
    {
        const QSignalBlocker b(pToolbarButtonZoomMais);
        pToolbarButtonZoomMais->setChecked(false);
    }
    NiveisZoom = std::min(NiveisZoom + 1, ZoomMaximo);
    AtualizaBotoesZoom();
    AtualizaEscalas();
}

void TpFrmMedidas::ZoomMenos()
{
    if (NiveisZoom <= 0 || !CanalTracado)
        return;
    CanalTracado->ZoomMenos();
    CanalMedia->ZoomMenos();
    --NiveisZoom;
    AtualizaBotoesZoom();
    AtualizaEscalas();
}

void TpFrmMedidas::CursorClick()
{
    if (!CanalTracado)
        return;
    const int tipo = (CanalTracado->PegaTipoCursor() + 1) % 6;
    CanalTracado->AlteraTipoCursor(tipo);
    CanalMedia->AlteraTipoCursor(tipo);
}

// ---- Record and lead ----

void TpFrmMedidas::pComboBoxRegistroNumeroChange()
{
    const int item = pComboBoxRegistroNumero->currentIndex();
    if (item == RegistroExibido || item < 0)
        return;
    if (Modificado && PerguntaSalvar() == platform::ui::mrCancel) {
        const QSignalBlocker b(pComboBoxRegistroNumero);
        pComboBoxRegistroNumero->setCurrentIndex(RegistroExibido);
        return;
    }
    pClientDataSetRegistros.First();
    pClientDataSetRegistros.MoveBy(item);
    RegistroExibido = item;
    CarregaDerivacao();
}

void TpFrmMedidas::pComboBoxDerivacoesChange()
{
    const int item = pComboBoxDerivacoes->currentIndex();
    if (item == DerivacaoExibida || item < 0)
        return;
    if (Modificado && PerguntaSalvar() == platform::ui::mrCancel) {
        const QSignalBlocker b(pComboBoxDerivacoes);
        pComboBoxDerivacoes->setCurrentIndex(DerivacaoExibida);
        return;
    }
    Derivacao = item;
    DerivacaoExibida = item;
    CarregaDerivacao();
}

// ---- Saving and closing ----

int TpFrmMedidas::PerguntaSalvar()
{
    const QString texto = LoadStr(StrId(47315)) + pComboBoxDerivacoes->itemText(Derivacao) + LoadStr(StrId(47314)) +
                          QString::number(RegistroCarregado) + LoadStr(StrId(47313));
    const int resposta = MessageBox(texto, StrId(47312), MessageIcon::Question, MessageButtons::YesNoCancel);
    if (resposta == platform::ui::mrYes)
        SalvaMedidas();
    return resposta;
}

void TpFrmMedidas::SalvaMedidas()
{
    platform::db::TClientDataSet &r = pClientDataSetRegistros;
    try {
        FcAntesDaEdicao = r.FieldByName(QStringLiteral("Fc")).AsInteger();
        r.Edit();
        const int slot = SlotMedidas();
        const double fator = EmMm() ? 0.1 : 1.0;
        std::array<float, 4> valores{float(ValorDe(TipoSTJ) * fator), float(ValorDe(TipoST) * fator),
                                     float(ValorDe(TipoInclST)), float(ValorDe(TipoAmpR) * fator)};
        for (int b = 0; b < 4; ++b) {
            platform::db::TField &f = r.FieldByName(QLatin1String(BlobDoTipo[std::size_t(b)]));
            f.SetAsBytes(GravaFloat(f.AsBytes(), slot, valores[std::size_t(b)]));
        }
        int fc = 0;
        if (!platform::text::TryStrToInt(Edits[TipoFC]->text(), fc))
            fc = FrequenciaCardiaca;
        r.FieldByName(QStringLiteral("Fc")).SetAsInteger(fc);
        // The rhythm lead is a lead slot.
        if (r.FieldByName(QStringLiteral("CanalRitmo")).AsInteger() == slot)
            for (int b = 0; b < 4; ++b)
                r.FieldByName(QLatin1String(RitmoDoTipo[std::size_t(b)])).SetAsFloat(double(valores[std::size_t(b)]));
        r.Post();
    } catch (const std::exception &erro) {
        if (pDataModuleKinvexFirebird != nullptr)
            pDataModuleKinvexFirebird->MostraErroBaseDeDados(erro, r, QStringLiteral("FrmMedidas.cpp"), 909);
    }
    Modificado = false;
}

void TpFrmMedidas::AntesDeGravar(platform::db::TClientDataSet &dataSet)
{
    const int fc = dataSet.FieldByName(QStringLiteral("Fc")).AsInteger();
    if (fc == FcAntesDaEdicao || pDataModuleKinvexFirebird == nullptr)
        return;
    pDataModuleKinvexFirebird->AtualizaFCDosRegistros(dataSet.FieldByName(QStringLiteral("NumeroExame")).AsInteger(),
                                                      dataSet.FieldByName(QStringLiteral("Fase")).AsInteger(),
                                                      dataSet.FieldByName(QStringLiteral("SegundosTotal")).AsInteger(),
                                                      fc);
}

bool TpFrmMedidas::PodeFechar() { return !Modificado || PerguntaSalvar() != platform::ui::mrCancel; }

void TpFrmMedidas::SairClick()
{
    if (PodeFechar())
        SetModalResult(1);
}

void TpFrmMedidas::reject()
{
    // The close box and Escape: unsaved measures are asked about first.
    if (PodeFechar())
        ModalDialog::reject();
}
