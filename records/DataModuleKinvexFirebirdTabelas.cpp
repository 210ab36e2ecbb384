// The tables as the data module holds them: each chain's query, provider and client dataset
// with its fields (in the order the exchange file relies on), indexes, links and filter.
#include "records/DataModuleKinvexFirebird.h"

#include <initializer_list>

using namespace platform::db;

namespace {

constexpr auto I = FieldType::Integer;
constexpr auto SI = FieldType::SmallInt;
constexpr auto F = FieldType::Float;
constexpr auto S = FieldType::String;
constexpr auto D = FieldType::Date;
constexpr auto T = FieldType::Time;
constexpr auto DT = FieldType::DateTime;
constexpr auto B = FieldType::Blob;

// Bits, so they combine: Obrigatorio | Chave is 3 and sets both Required and InKey in Adiciona.
enum : unsigned { Obrigatorio = 1, Chave = 2 };

// One field of a client dataset, filled by position in the tables below, so a size of 0 and marks
// of 0 must be written out before a format can follow. The pointers are borrowed: Adiciona copies
// the texts at once, and a Campo built from a temporary text must not be kept after that call.
struct Campo {
    const char *nome;
    FieldType tipo;
    int tamanho = 0;
    unsigned marcas = 0;
    const char *exibicao = nullptr; // display format
    const char *edicao = nullptr;   // edit format
    const char *mascara = nullptr;  // edit mask
};

// Appends one field, so the order of the calls becomes the order of the fields. The size counts
// for strings alone and is set to 0 for other types. A format or mask left null is not set, and
// the field keeps its own default.
TField &Adiciona(TClientDataSet &dataSet, const Campo &c)
{
    TFieldDef def;
    def.Name = QString::fromLatin1(c.nome);
    def.DataType = c.tipo;
    def.Size = c.tipo == S ? c.tamanho : 0;
    def.Required = c.marcas & Obrigatorio;
    def.InKey = c.marcas & Chave;
    TField &campo = dataSet.AddField(def);
    if (c.exibicao)
        campo.SetDisplayFormat(QString::fromLatin1(c.exibicao));
    if (c.edicao)
        campo.SetEditFormat(QString::fromLatin1(c.edicao));
    if (c.mascara)
        campo.SetEditMask(QString::fromLatin1(c.mascara));
    return campo;
}

// May be called more than once for the same dataset: each call appends after what is there, which
// lets fixed fields and per-channel ones alternate.
void Campos(TClientDataSet &dataSet, std::initializer_list<Campo> campos)
{
    for (const Campo &c : campos)
        Adiciona(dataSet, c);
}

// Fields "Prefixo_1" ... "Prefixo_13" of one type.
void PorCanal(TClientDataSet &dataSet, const char *prefixo, FieldType tipo)
{
    for (int canal = 1; canal <= 13; ++canal) {
        TFieldDef def;
        // For the prefix Ritmo the names run from Ritmo_1 to Ritmo_13. No size is set, so only
        // types that need none fit here; a string field has to go through Adiciona.
        def.Name = QStringLiteral("%1_%2").arg(QLatin1String(prefixo)).arg(canal);
        def.DataType = tipo;
        dataSet.AddField(def);
    }
}

void Tabela(TSQLDataSet &sql, const char *tabela)
{
    sql.SetCommandType(TSQLCommandType::ctTable);
    sql.SetCommandText(QString::fromLatin1(tabela));
}

// For datasets that need an order, a parameter or a join in the statement itself. Where their rows
// can be edited, the caller also names the table on the provider; Andamento, a join that is only
// read, does without.
void Comando(TSQLDataSet &sql, const char *comando)
{
    sql.SetCommandType(TSQLCommandType::ctQuery);
    sql.SetCommandText(QString::fromLatin1(comando));
}

void Liga(TClientDataSet &dataSet, TDataSetProvider &provedor)
{
    dataSet.SetProvider(&provedor);
}

// A detail dataset: the rows of the master's current row, fetched as the master moves.
void Detalhe(TClientDataSet &detalhe, TClientDataSet &mestre, const char *camposMestre)
{
    // The master's field is matched to the leading field of the detail's index, so each caller
    // chooses that index before it calls this. For the exams, Numero of the patient is matched to
    // NumeroPaciente.
    detalhe.SetMasterSource(&mestre);
    detalhe.SetMasterFields(QString::fromLatin1(camposMestre));
}

} // namespace

// Must run before the datasets are opened. The two halves do not depend on each other, since no
// dataset of one has its master in the other.
void TpDataModuleKinvexFirebird::DefineTabelas()
{
    pDatabaseKinvex.DriverName = QStringLiteral("FirebirdConnection");
    pDatabaseKinvex.GetDriverFunc = QStringLiteral("getSQLDriverFIREBIRD");
    pDatabaseKinvex.LoginPrompt = false;
    pDatabaseKinvex.LoadParamsOnConnect = false;
    pDatabaseKinvex.KeepConnection = false;
    DefineTabelasDoExame();
    DefineCatalogos();
}

// Builds a tree that follows the current patient: the exams hang on the patient, and on the exam
// hang its test, scores, strips, pressure, gas and rhythm rows. The training zones hang one level
// lower, on the test. Moving to another patient or exam changes what all the datasets below it
// show.
void TpDataModuleKinvexFirebird::DefineTabelasDoExame()
{
    // Pacientes: the search window may send its own statement.
    Comando(pSQLDataSetPacientes, "SELECT * FROM PACIENTES ORDER BY NOME, DATANASCIMENTO");
    pDataSetProviderPacientes.SetTableName(QStringLiteral("PACIENTES"));
    pDataSetProviderPacientes.SetAllowCommandText(true);
    Liga(pClientDataSetPacientes, pDataSetProviderPacientes);
    // The key, Numero, is not marked required: the rule for new rows fills it. Name and birth date
    // are, and they form the unique index below.
    Campos(pClientDataSetPacientes, {
        {"Nome", S, 60, Obrigatorio},
        {"DataNascimento", D, 0, Obrigatorio, nullptr, nullptr, "00/00/0000"},
        {"Numero", I, 0, Chave},
        {"RegistroClinico", S, 30},
        {"Sexo", S, 10},
        {"Endereco", S, 80},
        {"Cidade", S, 30},
        {"Estado", S, 2},
        {"CEP", S, 10},
        {"FoneTrab", S, 20},
        {"FoneResi", S, 20},
        {"RG", S, 20},
        {"CPF", S, 14},
    });
    pClientDataSetPacientes.FieldByName(QStringLiteral("RegistroClinico")).SetDisplayWidth(30);
    // Two patients may share a name if their birth dates differ; the index does not admit the same
    // pair twice.
    pClientDataSetPacientes.AddIndex(QStringLiteral("pClientDataSetPacientesIndex1"),
                                     QStringLiteral("Nome;DataNascimento"), ixPrimary | ixUnique);
    pClientDataSetPacientes.AddIndex(QStringLiteral("IndiceNumero"), QStringLiteral("Numero"),
                                     TIndexOptions(ixUnique) | ixCaseInsensitive);
    // AddIndex only makes an index available; this call picks the active one, so patients are
    // listed by name and IndiceNumero waits for code that selects it.
    pClientDataSetPacientes.SetIndexName(QStringLiteral("pClientDataSetPacientesIndex1"));

    // Exames: the whole table, the current patient's exercise tests shown.
    Tabela(pSQLDataSetExames, "EXAMES");
    // The rows of all patients are brought over together, instead of a fetch for each patient;
    // moving to another patient then only changes which of the held rows show.
    pDataSetProviderExames.SetDetailFetch(TDetailFetch::dfWhole);
    Liga(pClientDataSetExames, pDataSetProviderExames);
    // The DICOM texts and the procedure hold what their 256-character columns hold: a value
    // cut when read would no longer find its row when the exam is saved.
    Campos(pClientDataSetExames, {
        {"NumeroExame", I, 0, Obrigatorio | Chave},
        {"TipoExame", S, 120, Obrigatorio | Chave},
        {"NumeroPaciente", I},
        {"Data", D, 0, 0, nullptr, nullptr, "00/00/0000"},
        {"Hora", T, 0, 0, "hh:nn:ss", nullptr, "!90:00;1;_"},
        {"Responsavel", S, 180},
        {"CRM", S, 45},
        {"Convenio", S, 60},
        {"Solicitante", S, 180},
        {"Numero", I},
        {"DCM_STATUSEXAME", I},
        {"DCM_EXAMEDICOM", I},
        {"DCM_PATIENTNAME", S, 256},
        {"DCM_ACCESSIONNUMBER", S, 256},
        {"DCM_STUDYINSTANCEUID", S, 256},
        {"ID_RESPONSAVEL", I},
        {"Procedimento", S, 256},
        {"DCM_PATIENTSIZE", S, 256},
        {"DCM_PATIENTWEIGHT", S, 256},
    });
    // The key is the pair: the index lets one NumeroExame stand for exams of different types, so a
    // search by number alone may meet more than one row.
    pClientDataSetExames.AddIndex(QStringLiteral("pClientDataSetExamesIndex1"),
                                  QStringLiteral("NumeroExame;TipoExame"), ixPrimary | ixUnique);
    pClientDataSetExames.AddIndex(QStringLiteral("IndexNumeroPaciente"),
                                  QStringLiteral("NumeroPaciente;NumeroExame"), ixCaseInsensitive);
    pClientDataSetExames.AddIndex(QStringLiteral("IndexDCMStudyInstanceUID"),
                                  QStringLiteral("DCM_STUDYINSTANCEUID"));
    pClientDataSetExames.SetIndexFieldNames(QStringLiteral("NumeroPaciente"));
    Detalhe(pClientDataSetExames, pClientDataSetPacientes, "Numero");
    // Exams of other types stay in memory but hidden, so a check on all the exams of a patient
    // cannot rely on this dataset; RegraExclusaoPaciente queries the table instead. The filter
    // text has no effect until SetFiltered turns it on.
    pClientDataSetExames.SetFilter(QStringLiteral("TipoExame = 'ERGOMETRIA'"));
    pClientDataSetExames.SetFiltered(true);

    // Ergometrias: one row per exam.
    Tabela(pSQLDataSetErgometrias, "ERGOMETRIAS");
    Liga(pClientDataSetErgometrias, pDataSetProviderErgometrias);
    // Display formats decide the decimals shown, not the value held: 0.# shows 70 as 70 and 70.5
    // as 70.5, while 0.00 shows 70.5 as 70.50. Protocolo and TipoProtocolo receive Nome and Tipo
    // of the protocol library, so they must not become narrower than those, 20 and 10.
    Campos(pClientDataSetErgometrias, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"Estatura", F, 0, 0, "0.#"},
        {"Peso", F, 0, 0, "0.#"},
        {"Idade", I},
        {"Condicionamento", S, 45},
        {"IndicacaoClinica", S, 240},
        {"Assintomatico", S, 12},
        {"Revascularizacao", S, 12},
        {"Infarto", S, 12},
        {"Valvopatia", S, 12},
        {"Precordialgia", S, 30},
        {"Cinecoronariografia", S, 12},
        {"AvaliacaoInicial", S, 480},
        {"Medicamentos", S, 480},
        {"Diabetes", S, 12},
        {"Hipertensao", S, 12},
        {"Obesidade", S, 45},
        {"Tabagismo", S, 45},
        {"Dislipdemia", S, 12},
        {"Estresse", S, 12},
        {"FatoresFamiliares", S, 480},
        {"NumeroDerivacoes", I},
        {"Ergometro", S, 30},
        {"Protocolo", S, 45},
        {"TipoProtocolo", S, 30},
        {"DuracaoDaProva", T, 0, 0, "hh:nn:ss", nullptr, "!00:00:00;1;_"},
        {"VO2Max", F, 0, 0, "0.##"},
        {"FCMaxAval", I},
        {"FCMaxPrev", I},
        {"PSMax", I},
        {"PSPreEsf", I},
        {"DistanciaPercorrida", F, 0, 0, "0.00"},
        {"AptidaoCardiorespiratoria", S, 63},
        {"GrupoFuncional", S, 15},
        {"RespostaPAS", S, 240},
        {"RespostaPAD", S, 240},
        {"MVO2Max", F, 0, 0, "0.##"},
        {"DeficitCrono", F, 0, 0, "0.#"},
        {"ReservaCrono", I},
        {"MAI", F, 0, 0, "0.#"},
        {"FAI", F, 0, 0, "0.#"},
        {"DeficitFuncVE", F, 0, 0, "0.#"},
        {"VariacaoPAS", F, 0, 0, "0.#"},
        {"VariacaoPAD", F, 0, 0, "0.#"},
        {"DebitoCardiacoPrev", F, 0, 0, "0.##"},
        {"DebitoCardiacoAval", F, 0, 0, "0.##"},
        {"DebitoSistolicoPrev", F, 0, 0, "0.##"},
        {"DebitoSistolicoAval", F, 0, 0, "0.##"},
        {"DPMaxPrev", I},
        {"DPMaxAval", I},
        {"METMaxPrev", F, 0, 0, "0.##"},
        {"METMaxAval", F, 0, 0, "0.##"},
        {"Laudo", B},
        {"BandeiraInicio", I},
        {"BandeiraFim", I},
        {"AmostrasFC", B},
        {"AmostrasST", B},
        {"PDMax", I},
        {"PDPreEsf", I},
        {"FCPreEsf", I},
        {"VelocMax", F, 0, 0, "0.#"},
        {"InclMax", F, 0, 0, "0.#"},
        {"Tabela", S, 30},
        {"PICODOESFORCOALTERADO", SI},
    });
    // Adds NomeCanal1_13Der to NomeCanal13_13Der. The text from toLatin1 lives only until the end
    // of the call statement, which is enough because Adiciona copies it into the field definition
    // before returning.
    for (int canal = 1; canal <= 13; ++canal)
        Adiciona(pClientDataSetErgometrias,
                 {QStringLiteral("NomeCanal%1_13Der").arg(canal).toLatin1().constData(), S, 12});
    for (int canal = 1; canal <= 3; ++canal)
        Adiciona(pClientDataSetErgometrias,
                 {QStringLiteral("NomeCanal%1_3Der").arg(canal).toLatin1().constData(), S, 12});
    // A second list, apart from the first, because these fields come after the channel names and
    // the order of the fields must hold.
    Campos(pClientDataSetErgometrias, {
        {"VVM", F, 0, 0, "0.#"},
        {"NroRegistroLA", I},
        {"NroRegistroLAII", I},
        {"IdPadraoPrescricao", I},
        {"Amplitude1mV", I},
        {"TituloDoRelatorio", S, 50},
    });
    pClientDataSetErgometrias.FieldByName(QStringLiteral("Amplitude1mV")).SetDisplayLabel(QStringLiteral("Amplitude 1mV"));
    pClientDataSetErgometrias.FieldByName(QStringLiteral("TituloDoRelatorio"))
        .SetDisplayLabel(QString::fromUtf8("Título do Relatório"));
    pClientDataSetErgometrias.AddIndex(QStringLiteral("pClientDataSetErgometriasIndex1"),
                                       QStringLiteral("NumeroExame"), ixPrimary | ixUnique);
    pClientDataSetErgometrias.SetIndexName(QStringLiteral("pClientDataSetErgometriasIndex1"));
    Detalhe(pClientDataSetErgometrias, pClientDataSetExames, "NumeroExame");

    // Escores: one row per exam.
    Tabela(pSQLDataSetEscores, "ESCORES");
    Liga(pClientDataSetEscores, pDataSetProviderEscores);
    Campos(pClientDataSetEscores, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"DuracaoDoTeste", I},
        {"DepressaoMaxST", F, 0, 0, "#,##0.0"},
        {"VariacaoPAS", I},
        {"Angina", I},
        {"InsuficienciaCardiaca", I},
        {"FCEsforcoMaximo", I},
        {"FCPrimeiroMinuto", I},
        {"EscoreDuke", I},
        {"EscoreVA", I},
        {"QuedaAnormalFC", I},
    });
    // Unique on the exam alone, which RegraExclusaoExame counts on when it deletes just one row.
    pClientDataSetEscores.AddIndex(QStringLiteral("pClientDataSetEscoresIndex1"), QStringLiteral("NumeroExame"),
                                   ixPrimary | ixUnique);
    pClientDataSetEscores.SetIndexName(QStringLiteral("pClientDataSetEscoresIndex1"));
    Detalhe(pClientDataSetEscores, pClientDataSetExames, "NumeroExame");

    // Registros: ECG strip records, in the order they were taken.
    Comando(pSQLDataSetRegistros,
            "SELECT * FROM REGISTROS WHERE NUMEROEXAME = :NUMEROEXAME ORDER BY NUMEROEXAME, NUMEROREGISTRO");
    pDataSetProviderRegistros.SetTableName(QStringLiteral("REGISTROS"));
    Liga(pClientDataSetRegistros, pDataSetProviderRegistros);
    // NumeroExame, Fase and SegundosTotal are how a changed Fc finds the pressure and ventilometry
    // rows of the same moment. In Tempo, nn means minutes, since mm is the month, and hours do not
    // show: 3665 seconds, or 01:01:05, reads 01:05, while SegundosTotal keeps the full count.
    Campos(pClientDataSetRegistros, {
        {"NumeroExame", I, 0, Obrigatorio | Chave},
        {"NumeroRegistro", I, 0, Obrigatorio | Chave},
        {"TipoRegistro", I, 0, Obrigatorio | Chave},
        {"Fase", I},
        {"Estagio", I},
        {"EstagioNome", S, 54},
        {"VelocidadeErgometro", F},
        {"ElevacaoErgometro", F},
        {"Unidade", I},
        {"Minutos", I},
        {"Segundos", I},
        {"SegundosTotal", I},
        {"Tempo", T, 0, 0, "nn:ss"},
        {"Fc", I},
        {"NivelPTJ", B},
        {"NivelPTJRitmo", F, 0, 0, "0.00"},
        {"InclST", B},
        {"InclSTRitmo", F, 0, 0, "0.00"},
        {"NivelST", B},
        {"NivelSTRitmo", F, 0, 0, "0.00"},
        {"AmplR", B},
        {"AmplRRitmo", F, 0, 0, "0.00"},
        {"Vo2", F, 0, 0, "0.00"},
        {"Met", F, 0, 0, "0.00"},
        {"Nota", S, 180},
        {"FILTROMUSCULAR", SI},
        {"FILTRO60HZ", SI},
        {"Sensibilidade", B},
        {"Velocidade", I},
        {"CanalRitmo", I},
        {"Medias", B},
        {"Amostras", B},
        {"Cores", B},
        {"ComprimentoMedias", SI},
        {"IMPRIME", SI},
        {"DATAHORA", DT, 0, 0, "dd/mm/yyyy hh:nn:ss"},
    });
    // In record order: a record slotted in before others shows in its place at once.
    pClientDataSetRegistros.SetIndexFieldNames(QStringLiteral("NumeroExame;NumeroRegistro"));
    // The link works on NumeroExame, the leading field of the index, and the NUMEROEXAME parameter
    // of the query bears the same name, so each exam fetches its own strips.
    Detalhe(pClientDataSetRegistros, pClientDataSetExames, "NumeroExame");

    // RegistrosPressao: blood-pressure records.
    Tabela(pSQLDataSetRegistrosPressao, "REGISTROSPRESSAO");
    Liga(pClientDataSetRegistrosPressao, pDataSetProviderRegistrosPressao);
    // AtualizaFCDosRegistros orders a clone of this dataset by NumeroExame, Fase and
    // SegundosTotal, so none of the three may be renamed or dropped, here or in Ventilometria.
    Campos(pClientDataSetRegistrosPressao, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"NumeroRegistro", I, 0, Obrigatorio},
        {"Fase", I},
        {"Estagio", I},
        {"EstagioNome", S, 54},
        {"Tempo", T, 0, 0, "nn:ss"},
        {"SegundosTotal", I},
        {"Pas", I},
        {"Pad", I},
        {"Dp", I},
        {"Fc", I},
    });
    pClientDataSetRegistrosPressao.AddIndex(QStringLiteral("pClientDataSetRegistrosPressaoIndex1"),
                                            QStringLiteral("NumeroExame;NumeroRegistro"), ixPrimary | ixUnique);
    pClientDataSetRegistrosPressao.SetIndexName(QStringLiteral("pClientDataSetRegistrosPressaoIndex1"));
    Detalhe(pClientDataSetRegistrosPressao, pClientDataSetExames, "NumeroExame");

    // Ventilometria: gas-exchange records.
    Tabela(pSQLDataSetVentilometria, "VENTILOMETRIA");
    Liga(pClientDataSetVentilometria, pDataSetProviderVentilometria);
    // Estagio holds text here; in Registros and RegistrosPressao the field of that name is a
    // number and the text is in EstagioNome. Copying between them by field name would mix the two.
    Campos(pClientDataSetVentilometria, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"NumeroRegistro", I, 0, Obrigatorio},
        {"Fase", I},
        {"SegundosTotal", I},
        {"Estagio", S, 54},
        {"Tempo", T},
        {"VE", F, 0, 0, "0.00"},
        {"VC", F, 0, 0, "0.00"},
        {"FreqResp", I},
        {"FC", I},
        {"Potencia", F},
        {"Velocidade", F},
        {"Elevacao", F},
        {"VO2", F},
    });
    pClientDataSetVentilometria.AddIndex(QStringLiteral("pClientDataSetVentilometriaIndex2"),
                                         QStringLiteral("NumeroExame;NumeroRegistro"), ixPrimary | ixUnique);
    pClientDataSetVentilometria.SetIndexName(QStringLiteral("pClientDataSetVentilometriaIndex2"));
    Detalhe(pClientDataSetVentilometria, pClientDataSetExames, "NumeroExame");

    // RegRitmo: rhythm strip records; the samples are read when a strip is read.
    Tabela(pSQLDataSetRegRitmo, "REGISTROSRITMO");
    pDataSetProviderRegRitmo.SetFetchBlobsOnDemand(true);
    Liga(pClientDataSetRegRitmo, pDataSetProviderRegRitmo);
    // Amostra is the one blob held back at the fetch; the numbers and Nota arrive with the row, so
    // the strips can be listed without loading their samples.
    Campos(pClientDataSetRegRitmo, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"NumeroRegistro", I, 0, Obrigatorio},
        {"FC", I},
        {"Sensibilidade", I},
        {"Minutos", I},
        {"Segundos", I},
        {"Fase", I},
        {"CanalRitmo", I},
        {"FILTROMUSCULAR", SI},
        {"FILTRO60HZ", SI},
        {"Nota", S, 180},
        {"Amostra", B},
    });
    pClientDataSetRegRitmo.SetIndexFieldNames(QStringLiteral("NumeroExame"));
    Detalhe(pClientDataSetRegRitmo, pClientDataSetExames, "NumeroExame");

    // Ritmo: the recorded rhythm, one row per block. NumeroAmostra is set by the rhythm store.
    // An exam holds tens of megabytes of rhythm: a block's blobs are read when it is read.
    Tabela(pSQLDataSetRitmo, "RITMO");
    pDataSetProviderRitmo.SetFetchBlobsOnDemand(true);
    Liga(pClientDataSetRitmo, pDataSetProviderRitmo);
    // The fields alternate between fixed lists and per-channel runs: 7 fixed, 13 sensitivities, 4
    // of time and phase, 52 measurements, 2 filters and 26 blobs, 104 in all. Moving one call
    // shifts the position of the fields after it.
    Campos(pClientDataSetRitmo, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"NumeroAmostra", I},
        {"FC", I},
        {"CanalRitmo", I},
        {"NumeroEstagio", I},
        {"Velocidade", F},
        {"Elevacao", F},
    });
    PorCanal(pClientDataSetRitmo, "Sensibilidade", I);
    Campos(pClientDataSetRitmo, {{"Minutos", I}, {"Segundos", I}, {"SegundosTotal", I}, {"Fase", I}});
    PorCanal(pClientDataSetRitmo, "AmpR", F);
    PorCanal(pClientDataSetRitmo, "PTJ", F);
    PorCanal(pClientDataSetRitmo, "NivelST", F);
    PorCanal(pClientDataSetRitmo, "InclST", F);
    Campos(pClientDataSetRitmo, {{"FILTRO60HZ", SI}, {"FILTROMUSCULAR", SI}});
    PorCanal(pClientDataSetRitmo, "Ritmo", B);
    PorCanal(pClientDataSetRitmo, "Media", B);
    // NumeroAmostra must be filled before the post: two blocks of one exam with the same number
    // would break this index.
    pClientDataSetRitmo.AddIndex(QStringLiteral("pClientDataSetRitmoIndex1"), QStringLiteral("NumeroExame;NumeroAmostra"),
                                 ixPrimary | ixUnique);
    pClientDataSetRitmo.SetIndexName(QStringLiteral("pClientDataSetRitmoIndex1"));
    Detalhe(pClientDataSetRitmo, pClientDataSetExames, "NumeroExame");

    // ZonasErgometria: the training zones of the exam, in their order.
    Comando(pSQLDataSetZonasErgometria,
            "SELECT * FROM ZONASERGOMETRIAS WHERE NUMEROEXAME = :NUMEROEXAME ORDER BY ORDEM");
    pDataSetProviderZonasErgometria.SetTableName(QStringLiteral("ZONASERGOMETRIAS"));
    Liga(pClientDataSetZonasErgometria, pDataSetProviderZonasErgometria);
    // The percent sign appears only in the display format; the edit format leaves a bare number to
    // type over.
    Campos(pClientDataSetZonasErgometria, {
        {"NumeroExame", I, 0, Obrigatorio},
        {"Zona", S, 150, Obrigatorio},
        {"Ordem", I},
        {"InferiorPorcentagem", F, 0, 0, "0.0%", "0.#"},
        {"InferiorReferencia", S, 90},
        {"InferiorFC", F},
        {"SuperiorPorcentagem", F, 0, 0, "0.0%", "0.#"},
        {"SuperiorReferencia", S, 90},
        {"SuperiorFC", F},
    });
    pClientDataSetZonasErgometria.SetIndexFieldNames(QStringLiteral("NumeroExame"));
    // The master is Ergometrias and not Exames: an exam without a test row shows no zones, and the
    // zones must be deleted before that row.
    Detalhe(pClientDataSetZonasErgometria, pClientDataSetErgometrias, "NumeroExame");

    // Andamento: the DICOM exams still in progress, for the worklist window. The accession
    // number and the study UID are as wide as their columns, never cut when read.
    Comando(pSQLDataSetAndamento,
            "select a.numeroexame, b.numero as idpaciente, b.registroclinico, b.nome, b.datanascimento, "
            "a.dcm_accessionnumber, a.dcm_studyinstanceuid, "
            "case when a.dcm_studyinstanceuid = 'Exame sem Worklist' then "
            "(case a.dcm_statusexame when 0 then 'Iniciado (sem WL)' when 1 then 'Laudado (sem WL)' end) "
            "else (case a.dcm_statusexame when 0 then 'Iniciado' when 1 then 'Laudado' end) end "
            "as dcm_statusexame, "
            "a.data, a.hora, a.procedimento "
            "from exames a join pacientes b on a.numeropaciente = b.numero "
            "where a.dcm_examedicom = 1 and a.dcm_statusexame != 2 "
            "order by idpaciente;");
    // The statement turns the status number into text, so DCM_STATUSEXAME is a string here though
    // it is an integer in Exames. Status 0 reads Iniciado, or Iniciado (sem WL) when the study UID
    // holds Exame sem Worklist; 1 reads Laudado in the same two forms. Status 2 is left out, and
    // so is a null, since comparing null with 2 is not true. The longest text has 17 characters,
    // within the 20 declared.
    Liga(pClientDataSetAndamento, pDataSetProviderAndamento);
    // The order differs from that of the select list, so fields meet their columns by name; an
    // alias changed in the statement must be changed here too.
    Campos(pClientDataSetAndamento, {
        {"DCM_ACCESSIONNUMBER", S, 256},
        {"DCM_STUDYINSTANCEUID", S, 256},
        {"DCM_STATUSEXAME", S, 20},
        {"NUMEROEXAME", I},
        {"IDPACIENTE", I},
        {"REGISTROCLINICO", S, 30},
        {"DATA", D},
        {"HORA", T},
        {"DATANASCIMENTO", D},
        {"NOME", S, 60},
        {"PROCEDIMENTO", S, 256},
    });
    pClientDataSetAndamento.FieldByName(QStringLiteral("DCM_STATUSEXAME")).SetDisplayWidth(20);
    pClientDataSetAndamento.FieldByName(QStringLiteral("REGISTROCLINICO")).SetDisplayWidth(30);

    // ExamesPaciente: the patient window sends the statement listing one patient's exams.
    pDataSetProviderExamesPaciente.SetAllowCommandText(true);
    // No statement and no fields are set: both depend on the text the window sends, which has to
    // be there before the dataset is opened.
    Liga(pClientDataSetExamesPaciente, pDataSetProviderExamesPaciente);
}

// None of these datasets follows a patient or an exam. Three pairs are linked among themselves:
// stages to their protocol, factory stages to their factory protocol, and zones to their
// prescription pattern.
void TpDataModuleKinvexFirebird::DefineCatalogos()
{
    // Protocolos: the protocol library.
    Comando(pSQLDataSetProtocolos, "SELECT * FROM PROTOCOLOS ORDER BY NOME");
    pDataSetProviderProtocolos.SetTableName(QStringLiteral("PROTOCOLOS"));
    Liga(pClientDataSetProtocolos, pDataSetProviderProtocolos);
    Campos(pClientDataSetProtocolos, {
        {"Nome", S, 20, Obrigatorio},
        {"Numero", I, 0, Obrigatorio | Chave},
        {"Ergometro", S, 10, Obrigatorio},
        {"Tipo", S, 10},
        {"Tipo_Velocidade", S, 7},
    });
    pClientDataSetProtocolos.AddIndex(QStringLiteral("NumeroProtocolo"), QStringLiteral("Numero"), ixCaseInsensitive);
    pClientDataSetProtocolos.AddIndex(QStringLiteral("NomeProtocolo"), QStringLiteral("Ergometro;Nome"),
                                      ixCaseInsensitive);
    // The rows show in number order although the query sorts by name; code that wants them by
    // ergometer and name selects NomeProtocolo.
    pClientDataSetProtocolos.SetIndexName(QStringLiteral("NumeroProtocolo"));

    // Estagios: the stages of the current protocol.
    Comando(pSQLDataSetEstagios, "SELECT * FROM ESTAGIOS WHERE NUMEROPROTOCOLO = :NUMEROPROTOCOLO "
                                 "ORDER BY  NUMEROPROTOCOLO, NUMEROESTAGIO");
    pDataSetProviderEstagios.SetTableName(QStringLiteral("ESTAGIOS"));
    Liga(pClientDataSetEstagios, pDataSetProviderEstagios);
    // Tempo and TempoRampaProva are text, not time values: 5 characters hold exactly what the
    // 00:00 mask produces, such as 03:30.
    Campos(pClientDataSetEstagios, {
        {"NumeroProtocolo", I, 0, Obrigatorio | Chave},
        {"NumeroEstagio", I, 0, Obrigatorio | Chave},
        {"Tempo", S, 5, 0, nullptr, nullptr, "00:00"},
        {"Velocidade", F, 0, 0, "#0.0", "#.##"},
        {"Elevacao", F, 0, 0, "#0.0"},
        {"TempoRampaProva", S, 5, 0, nullptr, nullptr, "00:00"},
    });
    pClientDataSetEstagios.AddIndex(QStringLiteral("ProtocoloNumero"), QStringLiteral("NumeroProtocolo"));
    pClientDataSetEstagios.SetIndexName(QStringLiteral("ProtocoloNumero"));
    // The master's Numero is matched to NumeroProtocolo, and the query's parameter bears the name
    // of the detail's field, not the master's. The index knows only the protocol, so the order by
    // stage comes from the query.
    Detalhe(pClientDataSetEstagios, pClientDataSetProtocolos, "Numero");

    // The factory protocols, only read.
    Tabela(pSQLDataSetProtocolosDefault, "PROTOCOLOSDEF");
    Liga(pClientDataSetProtocolosDefault, pDataSetProviderProtocolosDefault);
    // Texts are wider than in Protocolos and Estagios, Nome 60 against 20 and Tempo 15 against 5,
    // so a value carried over from here has to fit the narrower field.
    Campos(pClientDataSetProtocolosDefault, {
        {"Nome", S, 60, Obrigatorio},
        {"Numero", I, 0, Obrigatorio},
        {"Ergometro", S, 30, Obrigatorio},
        {"Tipo", S, 30},
        {"Tipo_Velocidade", S, 21},
    });
    Tabela(pSQLDataSetEstagiosDefault, "ESTAGIOSDEF");
    Liga(pClientDataSetEstagiosDefault, pDataSetProviderEstagiosDefault);
    Campos(pClientDataSetEstagiosDefault, {
        {"NumeroProtocolo", I, 0, Obrigatorio},
        {"NumeroEstagio", I, 0, Obrigatorio},
        {"Tempo", S, 15, 0, nullptr, nullptr, "00:00"},
        {"Velocidade", F},
        {"Elevacao", F},
        {"TempoRampaProva", S, 15, 0, nullptr, nullptr, "00:00"},
    });
    // The table is read without an ORDER BY, so the stage number stands in the index to keep the
    // stages in sequence.
    pClientDataSetEstagiosDefault.SetIndexFieldNames(QStringLiteral("NumeroProtocolo;NumeroEstagio"));
    Detalhe(pClientDataSetEstagiosDefault, pClientDataSetProtocolosDefault, "Numero");

    // Frases: the phrase library; its users set the filter.
    Tabela(pSQLDataSetFrases, "FRASES");
    Liga(pClientDataSetFrases, pDataSetProviderFrases);
    Campos(pClientDataSetFrases, {
        {"Grupo", S, 210},
        {"Mnemonico", S, 210},
        {"SuperGrupo", S, 30},
        {"Frase", S, 720},
        {"Reservado", B},
        {"Texto", B},
    });
    // Not declared unique: a repeated mnemonic passes this index and is refused by the database's
    // key when applied, which is where OnReconcileError shows its message.
    pClientDataSetFrases.AddIndex(QStringLiteral("Indice_Grupo_Mnemonico"), QStringLiteral("Grupo;Mnemonico"));
    pClientDataSetFrases.SetIndexName(QStringLiteral("Indice_Grupo_Mnemonico"));
    // Filtering is on from the start, so code that uses the library only has to set the filter
    // text.
    pClientDataSetFrases.SetFiltered(true);

    // Usuarios: the clinic records.
    Comando(pSQLDataSetUsuarios, "SELECT * FROM USUARIOS ORDER BY NOME");
    pDataSetProviderUsuarios.SetTableName(QStringLiteral("USUARIOS"));
    Liga(pClientDataSetUsuarios, pDataSetProviderUsuarios);
    Campos(pClientDataSetUsuarios, {
        {"NUMERO", I, 0, Obrigatorio},
        {"NOME", S, 40},
        {"ENDERECO", S, 80},
        {"TELEFONE", S, 20},
        {"LOGOTIPO", B},
    });
    pClientDataSetUsuarios.AddIndex(QStringLiteral("pClientDataSetUsuariosIndex1"), QStringLiteral("Numero;Nome"),
                                    ixPrimary | ixUnique);
    pClientDataSetUsuarios.SetIndexName(QStringLiteral("pClientDataSetUsuariosIndex1"));

    // The name catalogues.
    Comando(pSQLDataSetResponsaveis, "SELECT * FROM RESPONSAVEIS ORDER BY NOME");
    pDataSetProviderResponsaveis.SetTableName(QStringLiteral("RESPONSAVEIS"));
    Liga(pClientDataSetResponsaveis, pDataSetProviderResponsaveis);
    // ID is not marked required because BeforePost draws it from the generator when it is 0. The
    // widths of Nome and CRM, 180 and 45, equal those of Responsavel and CRM in Exames, so a
    // physician's name fits an exam uncut.
    Campos(pClientDataSetResponsaveis, {
        {"Nome", S, 180, Obrigatorio},
        {"CRM", S, 45},
        {"Assinatura", B},
        {"ID", I},
    });
    Comando(pSQLDataSetSolicitantes, "SELECT * FROM SOLICITANTES ORDER BY NOME");
    pDataSetProviderSolicitantes.SetTableName(QStringLiteral("SOLICITANTES"));
    Liga(pClientDataSetSolicitantes, pDataSetProviderSolicitantes);
    Campos(pClientDataSetSolicitantes, {{"Nome", S, 180, Obrigatorio}});
    Comando(pSQLDataSetConvenios, "SELECT * FROM CONVENIOS ORDER BY NOME");
    pDataSetProviderConvenios.SetTableName(QStringLiteral("CONVENIOS"));
    Liga(pClientDataSetConvenios, pDataSetProviderConvenios);
    // As wide as Convenio in Exames, 60, just as the 180 of Solicitantes equals Solicitante there;
    // change both sides together.
    Campos(pClientDataSetConvenios, {{"Nome", S, 60, Obrigatorio}});

    // Training prescription patterns and their zones.
    Tabela(pSQLDataSetPadroesPrescricao, "PADROESPRESCRICAO");
    Liga(pClientDataSetPadroesPrescricao, pDataSetProviderPadroesPrescricao);
    Campos(pClientDataSetPadroesPrescricao, {{"IdPadraoPrescricao", I}, {"DescPadraoPrescricao", S, 150}});
    Comando(pSQLDataSetZonas, "SELECT * FROM ZONAS WHERE IDPADRAOPRESCRICAO = :IDPADRAOPRESCRICAO ORDER BY ORDEM");
    pDataSetProviderZonas.SetTableName(QStringLiteral("ZONAS"));
    Liga(pClientDataSetZonas, pDataSetProviderZonas);
    // Apart from the key, the same columns as ZonasErgometria without the two heart rates,
    // InferiorFC and SuperiorFC, which only the zones of an exam hold.
    Campos(pClientDataSetZonas, {
        {"IdPadraoPrescricao", I, 0, Obrigatorio},
        {"Zona", S, 150, Obrigatorio},
        {"Ordem", I},
        {"InferiorPorcentagem", F, 0, 0, "0.0%", "0.#"},
        {"InferiorReferencia", S, 90},
        {"SuperiorPorcentagem", F, 0, 0, "0.0%", "0.#"},
        {"SuperiorReferencia", S, 90},
    });
    pClientDataSetZonas.SetIndexFieldNames(QStringLiteral("IdPadraoPrescricao"));
    Detalhe(pClientDataSetZonas, pClientDataSetPadroesPrescricao, "IdPadraoPrescricao");

    // Report titles: as wide as the column (50), so a longer title is never typed.
    Comando(pSQLDataSetTitulosDoRelatorio, "SELECT * FROM TITULOSDORELATORIO ORDER BY TITULO");
    pDataSetProviderTituosDoRelatorio.SetTableName(QStringLiteral("TITULOSDORELATORIO"));
    Liga(pClientDataSetTitulosDoRelatorio, pDataSetProviderTituosDoRelatorio);
    // The same 50 as TituloDoRelatorio in Ergometrias, so a title from this catalogue fits the
    // exam uncut.
    Campos(pClientDataSetTitulosDoRelatorio, {{"Titulo", S, 50, Obrigatorio}});
}
