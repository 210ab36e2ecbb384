// The designed blocks of the report's data, calculation, table, report-text and conditioning
// sections, one design table each (24 pixels per centimetre, 504 wide; font sizes in the
// designer's points). Texts bound to a field show the current row of its dataset.
#include "components/TDBRichEditRyq.h"
#include "records/DataModuleKinvexFirebird.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"

namespace {

using T = TTipoControle;
constexpr Qt::Alignment E = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignTop;

// A block's title bar: 450 x 14 at x 39.
#define BARRA(nome, topo, texto) {nome, T::Rotulo, 39, topo, 450, 14, 9, true, C, texto}
// A caption and a bound value of a data row.
#define R(nome, x, y, w, texto) {nome, T::Rotulo, x, y, w, 11, 7, false, E, texto}
// The last argument fills the slot that holds the caption in R, but for a TextoDB control it names
// a dataset and a field joined by a dot, as in "Exames.Numero". Values are bold and captions are
// not, which sets the two apart on the same line.
#define V(nome, x, y, w, campo) {nome, T::TextoDB, x, y, w, 11, 7, true, E, campo}

// Rows step by 11, the height of a text, from 22 to 66. The last row steps by only 8, to 74, so
// that it ends at 85 and stays inside the 86-high block; a full step would end at 88. One block
// mixes fields of three datasets: Exames, Pacientes and Ergometrias.
constexpr TDesenhoControle Dados[] = {
    BARRA("pPanelTituloDadosDoAvaliado", 4, "Dados do Avaliado"),
    R("pLabelDadosExame", 39, 22, 40, "Exame:"), V("pDBTextDadosExame", 80, 22, 100, "Exames.Numero"),
    R("pLabelDadosData", 200, 22, 30, "Data:"), V("pDBTextDadosData", 232, 22, 90, "Exames.Data"),
    R("pLabelDadosHora", 340, 22, 30, "Hora:"), V("pDBTextDadosHora", 372, 22, 90, "Exames.Hora"),
    R("pLabelDadosNome", 39, 33, 40, "Nome:"), V("pDBTextDadosNome", 80, 33, 260, "Pacientes.Nome"),
    R("pLabelDadosIdade", 340, 33, 40, "Idade:"), V("pDBTextDadosIdade", 382, 33, 30, "Ergometrias.Idade"),
    R("pLabelDadosAnos", 414, 33, 30, "anos"),
    R("pLabelDadosRG", 39, 44, 40, "RG:"), V("pDBTextDadosRG", 80, 44, 100, "Pacientes.RG"),
    R("pLabelDadosCPF", 200, 44, 30, "CPF:"), V("pDBTextDadosCPF", 232, 44, 100, "Pacientes.CPF"),
    R("pLabelDadosSexo", 340, 44, 40, "Sexo:"), V("pDBTextDadosSexo", 382, 44, 100, "Pacientes.Sexo"),
    R("pLabelDadosConvenio", 39, 55, 40, "Convênio:"), V("pDBTextDadosConvenio", 80, 55, 250, "Exames.Convenio"),
    R("pLabelDadosEstatura", 340, 55, 40, "Estatura:"), V("pDBTextDadosEstatura", 382, 55, 40, "Ergometrias.Estatura"),
    R("pLabelDadosCm", 424, 55, 20, "cm"),
    R("pLabelDadosProntuario", 39, 66, 45, "Prontuário:"),
    V("pDBTextDadosProntuario", 86, 66, 244, "Pacientes.RegistroClinico"),
    R("pLabelDadosPeso", 340, 66, 40, "Peso:"), V("pDBTextDadosPeso", 382, 66, 40, "Ergometrias.Peso"),
    R("pLabelDadosKg", 424, 66, 20, "kg"),
    R("pLabelDadosIndividuo", 39, 74, 45, "Indivíduo:"),
    V("pDBTextDadosIndividuo", 86, 74, 244, "Ergometrias.Condicionamento"),
    R("pLabelDadosFCMaxPrev", 340, 74, 55, "FC máx prev:"),
    V("pDBTextDadosFCMaxPrev", 396, 74, 30, "Ergometrias.FCMaxPrev"), R("pLabelDadosBpm", 428, 74, 20, "bpm"),
};

// Headings start at x 39 and the answers that belong to them are indented to 49. Short answers
// share a row in two or three caption and value pairs, while long ones get a row of their own, 440
// wide, which ends at 489 like the title bar. The last row ends at 233, leaving 14 units free in
// the 247-high block.
constexpr TDesenhoControle Anamnese[] = {
    BARRA("pPanelTituloAnamnese", 4, "Anamnese"),
    R("pLabelAnIndicacao", 39, 22, 80, "Indicação Clínica:"),
    V("pDBTextAnIndicacao", 122, 22, 367, "Ergometrias.IndicacaoClinica"),
    R("pLabelAnSolicitante", 39, 34, 80, "Solicitante:"), V("pDBTextAnSolicitante", 122, 34, 367, "Exames.Solicitante"),
    R("pLabelAnAntecedentes", 39, 48, 300, "Antecedentes Cardíacos e Cardiovasculares:"),
    R("pLabelAnAssintomatico", 49, 60, 90, "Assintomático:"),
    V("pDBTextAnAssintomatico", 140, 60, 80, "Ergometrias.Assintomatico"),
    R("pLabelAnRevascularizacao", 250, 60, 90, "Revasc. Miocárdio:"),
    V("pDBTextAnRevascularizacao", 342, 60, 80, "Ergometrias.Revascularizacao"),
    R("pLabelAnCine", 49, 72, 90, "Cinecoronariografia:"),
    V("pDBTextAnCine", 140, 72, 80, "Ergometrias.Cinecoronariografia"),
    R("pLabelAnValvopatia", 250, 72, 90, "Valvopatia:"), V("pDBTextAnValvopatia", 342, 72, 80, "Ergometrias.Valvopatia"),
    R("pLabelAnInfarto", 49, 84, 90, "Infarto do Miocárdio:"), V("pDBTextAnInfarto", 140, 84, 80, "Ergometrias.Infarto"),
    R("pLabelAnPrecordialgia", 250, 84, 90, "Precordialgia:"),
    V("pDBTextAnPrecordialgia", 342, 84, 140, "Ergometrias.Precordialgia"),
    R("pLabelAnAvaliacao", 39, 98, 120, "Avaliação Clínica Inicial:"),
    V("pDBTextAnAvaliacao", 49, 110, 440, "Ergometrias.AvaliacaoInicial"),
    R("pLabelAnMedicamentos", 39, 124, 120, "Medicamentos:"),
    V("pDBTextAnMedicamentos", 49, 136, 440, "Ergometrias.Medicamentos"),
    R("pLabelAnFatores", 39, 150, 200, "Fatores de Risco Pessoais:"),
    R("pLabelAnDiabetes", 49, 162, 60, "Diabetes:"), V("pDBTextAnDiabetes", 110, 162, 80, "Ergometrias.Diabetes"),
    R("pLabelAnHipertensao", 200, 162, 60, "Hipertensão: "),
    V("pDBTextAnHipertensao", 262, 162, 80, "Ergometrias.Hipertensao"),
    R("pLabelAnObesidade", 350, 162, 50, "Obesidade:"), V("pDBTextAnObesidade", 402, 162, 87, "Ergometrias.Obesidade"),
    R("pLabelAnTabagismo", 49, 174, 60, "Tabagismo:"), V("pDBTextAnTabagismo", 110, 174, 80, "Ergometrias.Tabagismo"),
    R("pLabelAnDislipidemia", 200, 174, 60, "Dislipidemia:"),
    V("pDBTextAnDislipidemia", 262, 174, 80, "Ergometrias.Dislipdemia"),
    R("pLabelAnEstresse", 350, 174, 50, "Estresse:"), V("pDBTextAnEstresse", 402, 174, 87, "Ergometrias.Estresse"),
    R("pLabelAnFamiliares", 39, 188, 200, "Fatores de Risco Familiar:"),
    V("pDBTextAnFamiliares", 49, 200, 440, "Ergometrias.FatoresFamiliares"),
    R("pLabelAnErgometro", 39, 222, 50, "Ergômetro:"), V("pDBTextAnErgometro", 92, 222, 140, "Ergometrias.Ergometro"),
    R("pLabelAnProtocolo", 250, 222, 50, "Protocolo:"), V("pDBTextAnProtocolo", 302, 222, 187, "Ergometrias.Protocolo"),
};

// Two values here, pLabelDistanciaPercorrida and pLabelAptidao, are plain labels and not bound
// texts, so no dataset fills them. They are written out in full to get the bold face that V gives,
// and CriaBlocosDasSecoes keeps pointers to them. The texts given here are what they hold until
// something sets them.
constexpr TDesenhoControle CalculosBasicos[] = {
    BARRA("pPanelTituloCalculosBasicos", 4, "Cálculos Básicos"),
    R("pLabelCbDuracao", 39, 22, 80, "Duração da Prova:"), V("pDBTextCbDuracao", 120, 22, 40, "Ergometrias.DuracaoDaProva"),
    R("pLabelCbHhmmss", 160, 22, 50, "(hh:mm:ss)"),
    R("pLabelCbFCMax", 220, 22, 45, "FC máx .: "), V("pDBTextCbFCMax", 266, 22, 30, "Ergometrias.FCMaxAval"),
    R("pLabelCbBpm", 298, 22, 20, "bpm"),
    R("pLabelCbPASMax", 340, 22, 45, "PAS máx.:"), V("pDBTextCbPASMax", 386, 22, 30, "Ergometrias.PSMax"),
    R("pLabelCbMmHg1", 418, 22, 30, "mmHg"),
    R("pLabelCbDistancia", 39, 34, 90, "Distância Percorrida:"),
    {"pLabelDistanciaPercorrida", T::Rotulo, 130, 34, 80, 11, 7, true, E, "0.0 Milhas"},
    R("pLabelCbPASPre", 340, 34, 45, "PAS pré-esf.:"), V("pDBTextCbPASPre", 386, 34, 30, "Ergometrias.PSPreEsf"),
    R("pLabelCbMmHg2", 418, 34, 30, "mmHg"),
    R("pLabelCbVO2", 39, 46, 50, "VO2 máx.:"), V("pDBTextCbVO2", 90, 46, 40, "Ergometrias.VO2Max"),
    R("pLabelCbMlKg", 132, 46, 50, "ml/kg min"),
    R("pLabelCbAptidao", 220, 46, 120, "Aptidão Cardiorespiratória:"),
    {"pLabelAptidao", T::Rotulo, 342, 46, 147, 11, 7, true, E, "fora da faixa etária  (COOPER)"},
    R("pLabelCbGrupo", 39, 58, 70, "Grupo Funcional:"), V("pDBTextCbGrupo", 110, 58, 60, "Ergometrias.GrupoFuncional"),
    R("pLabelCbNYHA", 172, 58, 40, "(NYHA)"),
    R("pLabelCbRespostaPAS", 39, 70, 170, "Resposta da Pressão Arterial Sistólica:"),
    V("pDBTextCbRespostaPAS", 212, 70, 277, "Ergometrias.RespostaPAS"),
    R("pLabelCbRespostaPAD", 39, 82, 170, "Resposta da Pressão Arterial Diastólica:"),
    V("pDBTextCbRespostaPAD", 212, 82, 277, "Ergometrias.RespostaPAD"),
};

// A three-column table: the measure at 39, the assessed value at 260 and the predicted one at 380.
// The cells are spelled out because V would make them bold and left-aligned, whereas these are
// plain and centred under their heads. Rows step by 14, and each pair reads an Aval and a Prev
// field of the same quantity.
constexpr TDesenhoControle ResPrevXAval[] = {
    BARRA("pPanelTituloResultadosAvPrev", 4, "Resultados Avaliados X Previstos"),
    {"pLabelRpMedida", T::Rotulo, 39, 22, 200, 11, 7, true, E, "Medida"},
    {"pLabelRpAvaliado", T::Rotulo, 260, 22, 100, 11, 7, true, C, "Avaliado"},
    {"pLabelRpPrevisto", T::Rotulo, 380, 22, 100, 11, 7, true, C, "Previsto"},
    R("pLabelRpFC", 39, 36, 200, "FC máxima [bpm]"),
    {"pDBTextRpFCAval", T::TextoDB, 260, 36, 100, 11, 7, false, C, "Ergometrias.FCMaxAval"},
    {"pDBTextRpFCPrev", T::TextoDB, 380, 36, 100, 11, 7, false, C, "Ergometrias.FCMaxPrev"},
    R("pLabelRpDC", 39, 50, 200, "Débito Cardíaco  [l/min]"),
    {"pDBTextRpDCAval", T::TextoDB, 260, 50, 100, 11, 7, false, C, "Ergometrias.DebitoCardiacoAval"},
    {"pDBTextRpDCPrev", T::TextoDB, 380, 50, 100, 11, 7, false, C, "Ergometrias.DebitoCardiacoPrev"},
    R("pLabelRpDS", 39, 64, 200, "Débito Sistólico   [ml/síst]"),
    {"pDBTextRpDSAval", T::TextoDB, 260, 64, 100, 11, 7, false, C, "Ergometrias.DebitoSistolicoAval"},
    {"pDBTextRpDSPrev", T::TextoDB, 380, 64, 100, 11, 7, false, C, "Ergometrias.DebitoSistolicoPrev"},
    R("pLabelRpDP", 39, 78, 200, "DP máximo   [bpm mmHg]"),
    {"pDBTextRpDPAval", T::TextoDB, 260, 78, 100, 11, 7, false, C, "Ergometrias.DPMaxAval"},
    {"pDBTextRpDPPrev", T::TextoDB, 380, 78, 100, 11, 7, false, C, "Ergometrias.DPMaxPrev"},
    R("pLabelRpMET", 39, 92, 200, "MET máximo     [MET]"),
    {"pDBTextRpMETAval", T::TextoDB, 260, 92, 100, 11, 7, false, C, "Ergometrias.METMaxAval"},
    {"pDBTextRpMETPrev", T::TextoDB, 380, 92, 100, 11, 7, false, C, "Ergometrias.METMaxPrev"},
};

// Two groups side by side, each made of caption, value and unit, at x 39, 140, 182 and at 250,
// 362, 404. Rows step by 13. The unit is a separate label so that it keeps its place whatever the
// length of the value.
constexpr TDesenhoControle CalculosEstendidos[] = {
    BARRA("pPanelTituloCalculosEstendidos", 4, "Cálculos Estendidos"),
    R("pLabelCeDeficitCrono", 39, 22, 100, "Déficit Cronotrópico: "),
    V("pDBTextCeDeficitCrono", 140, 22, 40, "Ergometrias.DeficitCrono"), R("pLabelCePct1", 182, 22, 15, "%"),
    R("pLabelCeDeficitVE", 250, 22, 110, "Déficit Funcional de VE: "),
    V("pDBTextCeDeficitVE", 362, 22, 40, "Ergometrias.DeficitFuncVE"), R("pLabelCePct2", 404, 22, 15, "%"),
    R("pLabelCeFAI", 39, 35, 100, "FAI:"), V("pDBTextCeFAI", 140, 35, 40, "Ergometrias.FAI"),
    R("pLabelCePct3", 182, 35, 15, "%"),
    R("pLabelCeMAI", 250, 35, 110, "MAI:"), V("pDBTextCeMAI", 362, 35, 40, "Ergometrias.MAI"),
    R("pLabelCePct4", 404, 35, 15, "%"),
    R("pLabelCeReserva", 39, 48, 100, "Reserva Cronotrópica:"),
    V("pDBTextCeReserva", 140, 48, 40, "Ergometrias.ReservaCrono"), R("pLabelCeBpm", 182, 48, 20, "bpm"),
    R("pLabelCeVarPAS", 250, 48, 110, "Variação da PAS:"), V("pDBTextCeVarPAS", 362, 48, 40, "Ergometrias.VariacaoPAS"),
    R("pLabelCeMmHgMet1", 404, 48, 60, "mmHg/MET"),
    R("pLabelCeMVO2", 39, 61, 100, "MVO2 máx.:"), V("pDBTextCeMVO2", 140, 61, 40, "Ergometrias.MVO2Max"),
    R("pLabelCeMlO2", 182, 61, 66, "ml O2 100g VE/min"),
    R("pLabelCeVarPAD", 250, 61, 110, "Variação da PAD:"), V("pDBTextCeVarPAD", 362, 61, 40, "Ergometrias.VariacaoPAD"),
    R("pLabelCeMmHgMet2", 404, 61, 60, "mmHg/MET"),
};

// Columns of the table of strip records: heads and the row's texts share their x.
#define CAB(nome, x, texto) {nome, T::Rotulo, x, 20, 48, 8, 6, true, C, texto}
// The unit line starts at 28, exactly where the 8-high head from CAB ends, and finishes at 36
// inside the 38-high block.
#define UNI(nome, x, texto) {nome, T::Rotulo, x, 28, 48, 8, 6, false, C, texto}
// Unlike the other cell macros this one takes the control type, because a row mixes texts bound to
// a field with plain labels. The last argument is a field name for the first kind and a caption
// for the second.
#define CEL(nome, x, tipo, texto) {nome, tipo, x, 1, 48, 11, 7, false, C, texto}
// Nine columns, 48 wide, start every 50 units: the first at 39, the last at 39 + 8 * 50 = 439.
// LinhaTabelaRegistro repeats these x values, so a column has to be moved in both tables. The
// units of STJ, STY and AmpR are fetched by name later, which is why those names must stay in step
// with the lookups.
constexpr TDesenhoControle CabecalhoTabelaRegistros[] = {
    BARRA("pPanelTituloTabelaRegistros", 4, "Tabela de Registros"),
    CAB("pLabelTrEstagio", 39, "Estágio"), CAB("pLabelTrTempo", 89, "Tempo"), UNI("pLabelTrTempoU", 89, "[mm:ss]"),
    CAB("pLabelTrFC", 139, "FC"), UNI("pLabelTrFCU", 139, "[bpm]"), CAB("pLabelTrSTJ", 189, "STJ"),
    UNI("pLabelTabRegistrosmV1", 189, "[mV]"), CAB("pLabelTrSTY", 239, "STY"),
    UNI("pLabelTabRegistrosmV2", 239, "[mV]"), CAB("pLabelTrIncST", 289, "IncST"),
    UNI("pLabelTrIncSTU", 289, "[mV/s]"), CAB("pLabelTrAmpR", 339, "AmpR"), UNI("pLabelTabRegistrosmV3", 339, "[mV]"),
    CAB("pLabelTrVO2", 389, "VO2"), UNI("pLabelTrVO2U", 389, "[ml/kg min]"), CAB("pLabelTrMET", 439, "MET"),
    UNI("pLabelTrMETU", 439, "[MET]"),
};
// Six cells follow the current row of Registros by themselves. The three at 189, 239 and 339 are
// labels that start empty, so their text has to be set for each row through the pointers kept in
// CriaBlocosDasSecoes.
constexpr TDesenhoControle LinhaTabelaRegistro[] = {
    CEL("pDBTextTrEstagio", 39, T::TextoDB, "Registros.EstagioNome"), CEL("pDBTextTrTempo", 89, T::TextoDB, "Registros.Tempo"),
    CEL("pDBTextTrFC", 139, T::TextoDB, "Registros.Fc"), CEL("pLabelTabelaRegistrosPTJ", 189, T::Rotulo, ""),
    CEL("pLabelTabelaRegistrosSTY", 239, T::Rotulo, ""), CEL("pDBTextTrIncST", 289, T::TextoDB, "Registros.InclSTRitmo"),
    CEL("pLabelTabelaRegistrosAmpR", 339, T::Rotulo, ""), CEL("pDBTextTrVO2", 389, T::TextoDB, "Registros.Vo2"),
    CEL("pDBTextTrMET", 439, T::TextoDB, "Registros.Met"),
};

// The pressure table has six columns, 70 wide, placed every 75 units from 39 to 414, so these
// macros differ from CAB, UNI and CEL in width, height and top.
#define CABP(nome, x, texto) {nome, T::Rotulo, x, 24, 70, 9, 7, true, C, texto}
// Head and unit leave one unit between them here: the head covers 24 to 33 and the unit 34 to 43,
// within a block 47 high.
#define UNIP(nome, x, texto) {nome, T::Rotulo, x, 34, 70, 9, 6, false, C, texto}
// No type argument is needed, since every cell of this table is bound to a field.
#define CELP(nome, x, campo) {nome, T::TextoDB, x, 1, 70, 11, 7, false, C, campo}
// The stage column has a head but no unit line. As in the other table, the x values must match
// those of the row block, LinhaTabelaPressao.
constexpr TDesenhoControle CabecalhoTabelaPressao[] = {
    BARRA("pPanelTituloTabelaPressao", 4, "Tabela de Registros de Pressão"),
    CABP("pLabelTpEstagio", 39, "Estágio"), CABP("pLabelTpTempo", 114, "Tempo"), UNIP("pLabelTpTempoU", 114, "[mm:ss]"),
    CABP("pLabelTpPAS", 189, "PAS"), UNIP("pLabelTpPASU", 189, "[mmHg]"), CABP("pLabelTpPAD", 264, "PAD"),
    UNIP("pLabelTpPADU", 264, "[mmHg]"), CABP("pLabelTpFC", 339, "FC"), UNIP("pLabelTpFCU", 339, "[bpm]"),
    CABP("pLabelTpDP", 414, "DP"), UNIP("pLabelTpDPU", 414, "[bpm mmHg]"),
};
// These cells read RegistrosPressao and not Registros, so moving through the ECG records does not
// by itself choose the row shown here.
constexpr TDesenhoControle LinhaTabelaPressao[] = {
    CELP("pDBTextTpEstagio", 39, "RegistrosPressao.EstagioNome"), CELP("pDBTextTpTempo", 114, "RegistrosPressao.Tempo"),
    CELP("pDBTextTpPAS", 189, "RegistrosPressao.Pas"), CELP("pDBTextTpPAD", 264, "RegistrosPressao.Pad"),
    CELP("pDBTextTpFC", 339, "RegistrosPressao.Fc"), CELP("pDBTextTpDP", 414, "RegistrosPressao.Dp"),
};

// The bar sits one unit lower than in the other sections, and the rows step by 12 from 24 to 96.
// The last row ends at 107 in a block 108 high, so another row needs a taller block in
// CriaBlocosDasSecoes.
constexpr TDesenhoControle IdentificacaoPaciente[] = {
    BARRA("pPanelTituloIdentPaciente", 5, "Identificação do Paciente"),
    R("pLabelIpExame", 39, 24, 40, "Exame:"), V("pDBTextIpExame", 80, 24, 100, "Exames.Numero"),
    R("pLabelIpData", 200, 24, 30, "Data:"), V("pDBTextIpData", 232, 24, 90, "Exames.Data"),
    R("pLabelIpHora", 340, 24, 30, "Hora:"), V("pDBTextIpHora", 372, 24, 90, "Exames.Hora"),
    R("pLabelIpNome", 39, 36, 40, "Nome:"), V("pDBTextIpNome", 80, 36, 260, "Pacientes.Nome"),
    R("pLabelIpSexo", 340, 36, 30, "Sexo:"), V("pDBTextIpSexo", 372, 36, 100, "Pacientes.Sexo"),
    R("pLabelIpConvenio", 39, 48, 40, "Convênio:"), V("pDBTextIpConvenio", 80, 48, 200, "Exames.Convenio"),
    R("pLabelIpNascimento", 290, 48, 90, "Data de Nascimento:"),
    V("pDBTextIpNascimento", 382, 48, 90, "Pacientes.DataNascimento"),
    R("pLabelIpProntuario", 39, 60, 45, "Prontuário:"), V("pDBTextIpProntuario", 86, 60, 250, "Pacientes.RegistroClinico"),
    R("pLabelIpEndereco", 39, 72, 45, "Endereço:"), V("pDBTextIpEndereco", 86, 72, 400, "Pacientes.Endereco"),
    R("pLabelIpCidade", 39, 84, 40, "Cidade:"), V("pDBTextIpCidade", 80, 84, 180, "Pacientes.Cidade"),
    R("pLabelIpEstado", 270, 84, 35, "Estado:"), V("pDBTextIpEstado", 306, 84, 40, "Pacientes.Estado"),
    R("pLabelIpCEP", 360, 84, 25, "CEP:"), V("pDBTextIpCEP", 386, 84, 80, "Pacientes.CEP"),
    R("pLabelIpFoneResi", 39, 96, 65, "Telefone Res.:"), V("pDBTextIpFoneResi", 106, 96, 120, "Pacientes.FoneResi"),
    R("pLabelIpFoneTrab", 250, 96, 70, "Telefone Trab.:"), V("pDBTextIpFoneTrab", 322, 96, 120, "Pacientes.FoneTrab"),
};

// A compact variant of R: 8 units high and 5 points, so two rows at 0 and 8 exactly fill a 16-high
// block.
#define RP(nome, x, y, w, texto) {nome, T::Rotulo, x, y, w, 8, 5, false, E, texto}
// The compact counterpart of V, with the same row height as RP and a bold value.
#define VP(nome, x, y, w, campo) {nome, T::TextoDB, x, y, w, 8, 5, true, E, campo}
// With no title bar, this strip uses nearly the whole block width, from 4 to 370 + 130 = 500 of
// 504. The date comes from Registros.DATAHORA, so it follows the current record, while the other
// sections with a date read Exames.Data.
constexpr TDesenhoControle DadosBasicos[] = {
    RP("pLabelDbNome", 4, 0, 24, "Nome:"), VP("pDBTextDbNome", 28, 0, 300, "Pacientes.Nome"),
    RP("pLabelDbPront", 340, 0, 30, "Pront.:"), VP("pDBTextDbPront", 370, 0, 130, "Pacientes.RegistroClinico"),
    RP("pLabelDbExame", 4, 8, 26, "Exame:"), VP("pDBTextDbExame", 30, 8, 50, "Exames.Numero"),
    RP("pLabelDbNasc", 82, 8, 24, "Nasc.:"), VP("pDBTextDbNasc", 106, 8, 50, "Pacientes.DataNascimento"),
    RP("pLabelDbRG", 160, 8, 14, "RG:"), VP("pDBTextDbRG", 174, 8, 70, "Pacientes.RG"),
    RP("pLabelDbCPF", 248, 8, 18, "CPF:"), VP("pDBTextDbCPF", 266, 8, 70, "Pacientes.CPF"),
    RP("pLabelDbData", 340, 8, 22, "Data:"), VP("pDBTextDbData", 362, 8, 138, "Registros.DATAHORA"),
};
// The same fields as DadosBasicos, rearranged for the 712-wide page: the exam number moves to the
// first row, and the name gets 400 units instead of 300. The control names carry an extra p, so
// that the two strips have separate names. A field added to one strip has to be added to the other
// by hand.
constexpr TDesenhoControle DadosBasicosPaisagem[] = {
    RP("pLabelDbpExame", 4, 0, 26, "Exame:"), VP("pDBTextDbpExame", 30, 0, 60, "Exames.Numero"),
    RP("pLabelDbpNome", 100, 0, 24, "Nome:"), VP("pDBTextDbpNome", 124, 0, 400, "Pacientes.Nome"),
    RP("pLabelDbpPront", 540, 0, 30, "Pront.:"), VP("pDBTextDbpPront", 570, 0, 138, "Pacientes.RegistroClinico"),
    RP("pLabelDbpRG", 4, 8, 14, "RG:"), VP("pDBTextDbpRG", 18, 8, 90, "Pacientes.RG"),
    RP("pLabelDbpCPF", 120, 8, 18, "CPF:"), VP("pDBTextDbpCPF", 138, 8, 90, "Pacientes.CPF"),
    RP("pLabelDbpNasc", 240, 8, 24, "Nasc.:"), VP("pDBTextDbpNasc", 264, 8, 80, "Pacientes.DataNascimento"),
    RP("pLabelDbpData", 360, 8, 22, "Data:"), VP("pDBTextDbpData", 382, 8, 200, "Registros.DATAHORA"),
};

// BARRA expands to one braced entry, so the outer braces are still needed to make a table of one
// control.
constexpr TDesenhoControle LaudoCabecalho[] = {BARRA("pPanelTituloLaudo", 4, "Laudo")};
// The paint box lies inside the frame, 5 units in from the left and top and 3 from the right and
// bottom: 44 + 442 = 486 against 489, and 5 + 69 = 74 against 77. Drawing kept to the box
// therefore does not touch the border.
constexpr TDesenhoControle Laudo[] = {
    {"pShapeLaudo", T::Forma, 39, 0, 450, 77, 0, false, E, ""},
    {"pPaintBoxLaudo", T::CaixaDePintura, 44, 5, 442, 69, 0, false, E, ""},
};
// A frame only 2 units high, with the x and width of pShapeLaudo, so it lines up with the sides of
// the report text's frame.
constexpr TDesenhoControle FechoLaudo[] = {{"pShapeFechoLaudo", T::Forma, 39, 0, 450, 2, 0, false, E, ""}};
// The image overlaps the texts on purpose of the layout: it covers y 0 to 40, while the name
// starts at 24 and the CRM line at 34. The CRM line ends at 45, the height of the block. The name
// is bound to the exam, but the CRM label is plain and is reached through a kept pointer.
constexpr TDesenhoControle Assinatura[] = {
    {"Image2", T::Imagem, 152, 0, 200, 40, 0, false, E, ""},
    {"pDBTextResponsavel", T::TextoDB, 39, 24, 450, 11, 7, true, C, "Exames.Responsavel"},
    {"pLabelAssinaturaCRM", T::Rotulo, 39, 34, 450, 11, 7, false, C, "CRM:"},
};

// The column positions and widths, 39/110, 155/110, 270/100 and 375/114, are repeated in
// TabelaCondicionamento, which draws the rows below these heads; change both together.
// pLabelCapacidadeRespiratoria starts empty at x 340, just after the sentence it completes.
constexpr TDesenhoControle CabecalhoCondFisico[] = {
    BARRA("pPanelTituloProgramaTreinamento", 4, "Programa de Condicionamento Físico"),
    R("pLabelCfPrograma", 39, 24, 300, "Programa de caminhada para pessoas com capacidade cardio-respiratória"),
    {"pLabelCapacidadeRespiratoria", T::Rotulo, 340, 24, 149, 11, 7, true, E, ""},
    {"pLabelCfEtapa", T::Rotulo, 39, 50, 110, 11, 7, true, C, "Etapa"},
    {"pLabelCfEtapaU", T::Rotulo, 39, 62, 110, 11, 6, false, C, "(uma a duas semanas)"},
    {"pLabelCfDistancia", T::Rotulo, 155, 50, 110, 11, 7, true, C, "Distância"},
    {"pLabelCfDistanciaU", T::Rotulo, 155, 62, 110, 11, 6, false, C, "[metros]"},
    {"pLabelCfTempo", T::Rotulo, 270, 50, 100, 11, 7, true, C, "Tempo"},
    {"pLabelCfTempoU", T::Rotulo, 270, 62, 100, 11, 6, false, C, "[min]"},
    {"pLabelCfFrequencia", T::Rotulo, 375, 50, 114, 11, 7, true, C, "Freqüência"},
    {"pLabelCfFrequenciaU", T::Rotulo, 375, 62, 114, 11, 6, false, C, "[vezes / sem]"},
};
// The second remark is cut by hand into two labels, the rest of the sentence going into
// pLabelCfObs3, indented to 60 so that it starts to the right of the number. Rewording it means
// choosing the break again.
constexpr TDesenhoControle FechoCondFisico[] = {
    R("pLabelCfObservacoes", 39, 6, 200, "Observações:"),
    R("pLabelCfObs1", 49, 20, 440, "1) Este programa só deverá ser utilizado mediante aprovação do médico."),
    R("pLabelCfObs2", 49, 32, 440, "2) O programa não se destina à preparação de atletas, mas, sim, à obtenção de um "),
    R("pLabelCfObs3", 60, 44, 429, "condicionamento mínimo ideal."),
};

// The walking programme's tables: stage, distance (m), time (min), times per week.
struct TEtapa {
    // Texts and not numbers, because a cell can hold a range such as "4 - 5". The pointers refer
    // to string literals, which live as long as the program, so nothing has to be freed. The stage
    // number is not stored: it comes from the position in the table.
    const char *distancia, *tempo, *vezes;
};
// Ten stages, in the order in which they are numbered and printed. Equal neighbours, such as the
// two of 3200 in 34, are separate stages, and dropping one would renumber those after it.
constexpr TEtapa Condicionamento0_16[] = {{"1600", "24", "4"}, {"1600", "20", "4"}, {"2000", "25", "4"},
                                          {"2400", "30", "4"}, {"3200", "40", "4"}, {"3200", "34", "4"},
                                          {"3200", "34", "4"}, {"3200", "30", "4"}, {"3200", "30", "4"},
                                          {"4000", "38", "4"}};
// Eight stages, so its block is given less height than the ten-stage table to keep the same row
// step.
constexpr TEtapa Condicionamento16_25[] = {{"2400", "30", "5"}, {"2800", "35", "5"}, {"3200", "40", "5"},
                                           {"3200", "34", "5"}, {"3600", "38", "5"}, {"4000", "43", "5"},
                                           {"4400", "47", "5"}, {"4800", "45", "5"}};
// Nine stages; from the fifth on, the times per week are ranges, which are printed exactly as
// written here.
constexpr TEtapa Condicionamento25[] = {{"3200", "40", "5"},     {"3600", "45", "5"},     {"4000", "50", "5"},
                                        {"4400", "47", "5"},     {"4800", "51", "4 - 5"}, {"4800", "45", "4 - 5"},
                                        {"5200", "49", "4 - 5"}, {"5600", "53", "3 - 5"}, {"5600", "49", "3 - 5"}};

// Builds a block whose rows come from a table of stages. CriaBloco is given finished design
// tables, whereas the names, numbers and positions here depend on the row, so the entries are made
// at run time. The table must hold at least one stage, because its size is used as a divisor.
TBlocoRelatorio *TabelaCondicionamento(QWidget *pai, const char *nome, int altura, std::span<const TEtapa> etapas)
{
    auto *bloco = new TBlocoRelatorio(pai, nome, 504, altura, 0);
    // Whole-number division shares the height, less 4 units of margin, among the rows. The three
    // calls give (117 - 4) / 10, (98 - 4) / 8 and (107 - 4) / 9, all 11, which is exactly the
    // height of a text. A smaller block or more stages would make the rows overlap; the remainder
    // stays free at the bottom.
    const int passo = (altura - 4) / static_cast<int>(etapas.size());
    for (int i = 0; i < static_cast<int>(etapas.size()); ++i) {
        // Names are built from the block's name and the stage, as in
        // pPanelTabelaCondicionamento25Etapa1, with D, T or F added for the distance, time and
        // frequency cells.
        const QByteArray n = QByteArray(nome) + "Etapa" + QByteArray::number(i + 1);
        // These arrays need names of their own: the entries below are filled from constData(),
        // which points into them, so temporaries would be gone before the controls are built from
        // the entries.
        const QByteArray nd = n + "D", nt = n + "T", nf = n + "F";
        const QByteArray etapa = QByteArray::number(i + 1);
        // Rows start 2 units down; with a step of 11, the third stage (i = 2) lies at 24.
        const int y = 2 + i * passo;
        const TDesenhoControle celulas[] = {
            {n.constData(), T::Rotulo, 39, y, 110, 11, 7, false, C, etapa.constData()},
            {nd.constData(), T::Rotulo, 155, y, 110, 11, 7, false, C, etapas[i].distancia},
            {nt.constData(), T::Rotulo, 270, y, 100, 11, 7, false, C, etapas[i].tempo},
            {nf.constData(), T::Rotulo, 375, y, 114, 11, 7, false, C, etapas[i].vezes},
        };
        // The control is tied to the table by passing the block to its constructor; no pointer to
        // it is kept here. The entries and their name buffers end with this pass of the outer
        // loop, so they serve for construction and not as lasting storage.
        for (const TDesenhoControle &c : celulas)
            new TControleDeBloco(bloco, c);
    }
    return bloco;
}

} // namespace

// Works in stages that depend on each other: the blocks are built, then controls are looked up in
// them by name, then the title bars are collected and coloured, and last the editor for the report
// text is made. CriaBlocosDoRitmo must have run before, since the bar of pPanelCabecalhoRitmo is
// fetched here.
void TpFrmRelatorio::CriaBlocosDasSecoes()
{
    // The numbers after the name are the block's width and height. The height is not worked out
    // from the design table, so adding or moving a row means checking it here.
    pPanelDados = CriaBloco(this, "pPanelDados", 504, 86, 0, Dados);
    pPanelAnamnese = CriaBloco(this, "pPanelAnamnese", 504, 247, 0, Anamnese);
    pPanelCalculosBasicos = CriaBloco(this, "pPanelCalculosBasicos", 504, 102, 0, CalculosBasicos);
    pPanelResPrevXAval = CriaBloco(this, "pPanelResPrevXAval", 504, 107, 0, ResPrevXAval);
    pPanelCalculosEstendidos = CriaBloco(this, "pPanelCalculosEstendidos", 504, 77, 0, CalculosEstendidos);
    pPanelCabecalhoTabelaRegistros =
        CriaBloco(this, "pPanelCabecalhoTabelaRegistros", 504, 38, 0, CabecalhoTabelaRegistros);
    // One row only: an 11-high text starting at 1 leaves a unit free above and below in the
    // 13-high block.
    pPanelLinhaTabelaRegistro = CriaBloco(this, "pPanelLinhaTabelaRegistro", 504, 13, 0, LinhaTabelaRegistro);
    pPanelCabecalhoTabelaRegistrosPressao =
        CriaBloco(this, "pPanelCabecalhoTabelaRegistrosPressao", 504, 47, 0, CabecalhoTabelaPressao);
    pPanelLinhaTabelaRegistroPressao =
        CriaBloco(this, "pPanelLinhaTabelaRegistroPressao", 504, 13, 0, LinhaTabelaPressao);
    // An empty table gives a block without controls, which is just 11 units of blank space to
    // close the pressure table.
    pPanelFechoTabelaRegistroPressao = CriaBloco(this, "pPanelFechoTabelaRegistroPressao", 504, 11, 0, {});
    pPanelIdentificacaoPaciente = CriaBloco(this, "pPanelIdentificacaoPaciente", 504, 108, 0, IdentificacaoPaciente);
    pPanelDadosBasicos = CriaBloco(this, "pPanelDadosBasicos", 504, 16, 0, DadosBasicos);
    // The one block of this method laid out for the landscape width of 712.
    pPanelDadosBasicosPaisagem = CriaBloco(this, "pPanelDadosBasicosPaisagem", 712, 16, 0, DadosBasicosPaisagem);
    // The report text is split into three blocks, title, body and closing line, so that each has
    // its own height and can be placed separately.
    pPanelLaudoCabecalho = CriaBloco(this, "pPanelLaudoCabecalho", 504, 19, 0, LaudoCabecalho);
    pPanelLaudo = CriaBloco(this, "pPanelLaudo", 504, 77, 0, Laudo);
    pPanelFechoLaudo = CriaBloco(this, "pPanelFechoLaudo", 504, 4, 0, FechoLaudo);
    pPanelAssinatura = CriaBloco(this, "pPanelAssinatura", 504, 45, 22, Assinatura);
    pPanelCabecalhoCondFisico = CriaBloco(this, "pPanelCabecalhoCondFisico", 504, 81, 0, CabecalhoCondFisico);
    // The height has to suit the number of stages, since the row step is derived from it.
    pPanelTabelaCondicionamento0_16 =
        TabelaCondicionamento(this, "pPanelTabelaCondicionamento0_16", 117, Condicionamento0_16);
    pPanelTabelaCondicionamento16_25 =
        TabelaCondicionamento(this, "pPanelTabelaCondicionamento16_25", 98, Condicionamento16_25);
    pPanelTabelaCondicionamento25 = TabelaCondicionamento(this, "pPanelTabelaCondicionamento25", 107, Condicionamento25);
    pPanelFechoCondFisico = CriaBloco(this, "pPanelFechoCondFisico", 504, 70, 0, FechoCondFisico);

    // From here on, controls that code must reach directly are fetched once and kept in members.
    // The text has to match the name in the design table exactly, and the compiler does not check
    // this, so rename both together. The block must already exist, because the lookup goes through
    // its pointer.
    pLabelDistanciaPercorrida = pPanelCalculosBasicos->Controle(QStringLiteral("pLabelDistanciaPercorrida"));
    pLabelAptidao = pPanelCalculosBasicos->Controle(QStringLiteral("pLabelAptidao"));
    // The three [mV] unit labels are kept so that their text can be changed after the block is
    // built; the units of the other columns stay as designed.
    pLabelTabRegistrosmV1 = pPanelCabecalhoTabelaRegistros->Controle(QStringLiteral("pLabelTabRegistrosmV1"));
    pLabelTabRegistrosmV2 = pPanelCabecalhoTabelaRegistros->Controle(QStringLiteral("pLabelTabRegistrosmV2"));
    pLabelTabRegistrosmV3 = pPanelCabecalhoTabelaRegistros->Controle(QStringLiteral("pLabelTabRegistrosmV3"));
    // These are the cells of the row block that have no field behind them. The name ending in PTJ
    // belongs to the column whose head reads STJ, at x 189.
    pLabelTabelaRegistrosPTJ = pPanelLinhaTabelaRegistro->Controle(QStringLiteral("pLabelTabelaRegistrosPTJ"));
    pLabelTabelaRegistrosSTY = pPanelLinhaTabelaRegistro->Controle(QStringLiteral("pLabelTabelaRegistrosSTY"));
    pLabelTabelaRegistrosAmpR = pPanelLinhaTabelaRegistro->Controle(QStringLiteral("pLabelTabelaRegistrosAmpR"));
    // The paint box has no content of its own, so whatever draws the report text needs this
    // pointer to find it.
    pPaintBoxLaudo = pPanelLaudo->Controle(QStringLiteral("pPaintBoxLaudo"));
    Image2 = pPanelAssinatura->Controle(QStringLiteral("Image2"));
    pLabelAssinaturaCRM = pPanelAssinatura->Controle(QStringLiteral("pLabelAssinaturaCRM"));
    pLabelCapacidadeRespiratoria = pPanelCabecalhoCondFisico->Controle(QStringLiteral("pLabelCapacidadeRespiratoria"));

    // Shortens the lookups below by turning a plain literal into the QString that Controle takes.
    const auto barra = [](TBlocoRelatorio *bloco, const char *nome) {
        return bloco->Controle(QString::fromUtf8(nome));
    };
    // These three bars get members of their own as well as a place in the list, so they can be
    // reached without relying on their position.
    pPanelTituloIdentPaciente = barra(pPanelIdentificacaoPaciente, "pPanelTituloIdentPaciente");
    pPanelTituloDadosDoAvaliado = barra(pPanelDados, "pPanelTituloDadosDoAvaliado");
    pPanelTituloLaudo = barra(pPanelLaudoCabecalho, "pPanelTituloLaudo");
    // The order matters: these nine bars take positions 0 to 8, and the rhythm bar is picked by
    // position right after. Assigning the list also discards earlier contents, so running the
    // method again does not make it grow.
    BarrasDeTitulo = {
        pPanelTituloIdentPaciente,
        pPanelTituloDadosDoAvaliado,
        barra(pPanelAnamnese, "pPanelTituloAnamnese"),
        barra(pPanelCalculosBasicos, "pPanelTituloCalculosBasicos"),
        barra(pPanelCalculosEstendidos, "pPanelTituloCalculosEstendidos"),
        barra(pPanelResPrevXAval, "pPanelTituloResultadosAvPrev"),
        barra(pPanelCabecalhoTabelaRegistros, "pPanelTituloTabelaRegistros"),
        barra(pPanelCabecalhoTabelaRegistrosPressao, "pPanelTituloTabelaPressao"),
        pPanelTituloLaudo,
    };
    // This bar belongs to a block that is not built in this method, so a null pPanelCabecalhoRitmo
    // would be dereferenced here.
    BarrasDeTitulo.push_back(barra(pPanelCabecalhoRitmo, "pPanelTituloRitmo"));
    // Position 9 is the bar just added after the nine above. Adding or removing a bar in that list
    // without changing this index would make the member point at a different bar, or past the end.
    pPanelTituloRitmo = BarrasDeTitulo[9];
    BarrasDeTitulo.push_back(barra(pPanelCabecalhoCondFisico, "pPanelTituloProgramaTreinamento"));
    // Has to come before the next loop, which copies the chart title pointers into its list at
    // that moment; pointers set later would not reach BarrasDeTitulo.
    CriaBlocosDosGraficos();
    // These six bring the list to 17 bars: nine, the rhythm, the training programme and the
    // charts.
    for (TControleDeBloco *b : {pPanelTituloGraficos, pPanelTituloGraficosVentilometria, pPanelTituloLimiar,
                                pPanelTituloEsforcoMaximo, pPanelTituloDadosTabulares, pPanelTituloZonasTreinamento})
        BarrasDeTitulo.push_back(b);
    // Colouring comes last so that it covers bars from all the blocks. The design tables carry no
    // colours, so a bar added to the list after this loop would miss the navy background and white
    // text.
    for (TControleDeBloco *b : BarrasDeTitulo) {
        b->Fundo = QColor(0, 0, 128);
        b->Fonte.Cor = Qt::white;
    }

    // The form is the parent, so Qt deletes the editor together with it.
    pDBRichEditLaudo = new TDBRichEditRyq(this);
    pDBRichEditLaudo->setObjectName(QStringLiteral("pDBRichEditLaudo"));
    // A child widget would otherwise appear when the form is shown. Hidden, the editor still holds
    // the formatted text and its line breaks without being seen.
    pDBRichEditLaudo->hide();
    // Its lines break where the report text window breaks them.
    pDBRichEditLaudo->DefineLarguraLinha(TpFrmLaudo::LarguraPapelPadrao);
    // The form can be built without a data module; the editor then simply stays unbound. With one,
    // it is linked to the field Laudo of the Ergometrias dataset, which is passed as the address
    // of a member of the data module.
    if (pDataModuleKinvexFirebird)
        pDBRichEditLaudo->LigaCampo(&pDataModuleKinvexFirebird->pClientDataSetErgometrias, QStringLiteral("Laudo"));
}

#undef BARRA
#undef R
#undef V
#undef CAB
#undef UNI
#undef CEL
#undef CABP
#undef UNIP
#undef CELP
#undef RP
#undef VP
