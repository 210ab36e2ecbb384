#pragma once
// DCMTK's own tools as DICOM peers on free loopback ports, started and stopped by the test by
// their process id: storescp (echo, store), wlmscpfs (worklist) with the worklist files it
// serves, and a plain socket that listens and never speaks. Window thread only.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A free TCP port on 127.0.0.1 (free when asked; a peer binds it right after).
int PortaLivre();

// Whether something listens on TCP `porta` (read from the kernel's table, without connecting).
bool Escutando(int porta);

// A loopback socket that listens and never accepts: the kernel completes connections into its
// backlog, so a peer that connects finds someone there who never speaks.
class SoqueteMudo {
public:
    SoqueteMudo();
    ~SoqueteMudo();
    SoqueteMudo(const SoqueteMudo &) = delete;
    SoqueteMudo &operator=(const SoqueteMudo &) = delete;

    int Porta() const { return porta_; }
    // Whether a connection is waiting to be accepted (it is taken and closed).
    bool RecebeuConexao();

private:
    int fd_ = -1;
    int porta_ = 0;
};

// One DCMTK tool listening on a free loopback port; stopped by its process id when asked or
// at destruction.
class PeerDicom {
public:
    ~PeerDicom() { Para(); }
    // Starts `programa` with `argumentos` and the port last, and waits until it listens.
    // False (with a test failure) when it does not.
    bool Inicia(const QString &programa, const QStringList &argumentos);
    void Para();
    int Porta() const { return porta_; }

private:
    QProcess processo_;
    int porta_ = 0;
};

// One order of a worklist file: the values as the file holds them (8-bit, in the file's
// character set). A tag listed in `omitidos` ("0010,1020") is left out of the file.
struct OrdemWorklist {
    QByteArray characterSet;   // (0008,0005); empty: none
    QByteArray nome = "SILVA^JOAO";
    QByteArray sexo = "M";
    QByteArray nascimento = "19610412";
    QByteArray studyUid = "1.2.826.0.1.3680043.2.1125.1";
    QByteArray idPaciente = "RC001";
    QByteArray modalidade = "ECG";
    QByteArray data = "20261218";
    QByteArray hora = "143000";
    QByteArray adesao = "AC001";
    QByteArray altura = "1.72";
    QByteArray peso = "80";
    QByteArray solicitante = "MEDICO^PEDRO";
    QByteArray procedimento = "TESTE ERGOMETRICO";
    QByteArray estacao = "KINVEX";
    QList<QByteArray> omitidos;
};

// An order of the defaults above with its own patient, study and accession number.
OrdemWorklist Ordem(const QByteArray &nome, const QByteArray &studyUid, const QByteArray &adesao);

// The worklist suites' orders and the exams of their database that they meet: the order of
// UidAndamento is exam 1's, in progress; UidGuardado's is exam 2's, stored and done; UidNovo's has
// no exam. Both exams are patient 1's (the suite inserts that patient first).
inline const QByteArray UidAndamento = "1.2.826.0.1.3680043.2.1125.10";
inline const QByteArray UidGuardado = "1.2.826.0.1.3680043.2.1125.20";
inline const QByteArray UidNovo = "1.2.826.0.1.3680043.2.1125.30";
inline constexpr const char *ExameEmAndamento =
    "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
    "DCM_STUDYINSTANCEUID) VALUES (1, 'ERGOMETRIA', 1, 1001, '2026-12-18', 1, 0, '1.2.826.0.1.3680043.2.1125.10')";
inline constexpr const char *ExameGuardado =
    "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
    "DCM_STUDYINSTANCEUID) VALUES (2, 'ERGOMETRIA', 1, 4321, '2026-12-17', 1, 2, '1.2.826.0.1.3680043.2.1125.20')";

// The three orders of those studies: SILVA^JOAO^PEDRO^DR (AC001), CONCEICAO^ANA (AC002) and
// SOUZA^ERICA (AC003); a suite changes what its cases need before writing them.
struct OrdensDosExames {
    OrdemWorklist andamento = Ordem("SILVA^JOAO^PEDRO^DR", UidAndamento, "AC001");
    OrdemWorklist guardado = Ordem("CONCEICAO^ANA", UidGuardado, "AC002");
    OrdemWorklist novo = Ordem("SOUZA^ERICA", UidNovo, "AC003");
};

// wlmscpfs serving the files of a folder <temporary>/<AE title>/ (with its lockfile).
class ServidorWorklistDcmtk {
public:
    explicit ServidorWorklistDcmtk(const QString &aeTitulo = QStringLiteral("KVXWL"));
    // Writes the order as <nome>.wl through dump2dcm; false (with a test failure) when it fails.
    bool Adiciona(const QString &nome, const OrdemWorklist &ordem);
    // Starts wlmscpfs -csk with `extras` on a free port.
    bool Inicia(const QStringList &extras = {});
    void Para() { peer_.Para(); }
    int Porta() const { return peer_.Porta(); }
    QString AeTitulo() const { return ae_; }
    QString Pasta() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString ae_;
    PeerDicom peer_;
};

} // namespace testsupport
