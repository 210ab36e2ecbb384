#include "platform/dicom/DicomObjetos.h"

#include "platform/dicom/DicomAssociation.h"
#include "platform/dicom/DicomEcho.h"
#include "platform/dicom/DicomUid.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmdata/libi2d/i2d.h>
#include <dcmtk/dcmdata/libi2d/i2djpgs.h>
#include <dcmtk/dcmdata/libi2d/i2dplsc.h>
#include <dcmtk/dcmnet/dstorscu.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::dicom {

std::string ParaLatin1(const std::string &cp1252)
{
    std::string s = cp1252;
    // Windows-1252 and Latin-1 agree everywhere but 0x80..0x9F, where Latin-1 has control
    // characters and Windows-1252 letters and signs of its own.
    for (char &c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 && u <= 0x9f)
            c = '?';
    }
    return s;
}

namespace {

// The file name with its extension replaced by ".dcm" (or ".dcm" added).
std::string ComExtensaoDcm(const std::string &arquivo)
{
    const auto barra = arquivo.find_last_of('/');
    const auto ponto = arquivo.find_last_of('.');
    if (ponto != std::string::npos && (barra == std::string::npos || ponto > barra))
        return arquivo.substr(0, ponto) + ".dcm";
    return arquivo + ".dcm";
}

std::optional<std::string> NovoUID(const DadosDoEstudo &d)
{
    const std::string raiz = IsValidUID(d.RaizUID) ? d.RaizUID : SiteUidRoot();
    if (auto uid = MakeUID(raiz))
        return uid;
    return MakeUID(SiteUidRoot());
}

bool Poe(DcmDataset &ds, const DcmTagKey &tag, const std::string &valor)
{
    return ds.putAndInsertOFStringArray(tag, OFString(valor.c_str())).good();
}

// The patient, study and series attributes every object of the report carries, and its own
// SOP instance UID.
bool PoeAtributos(DcmDataset &ds, const DadosDoEstudo &d, const std::string &serie, const std::string &numero)
{
    const auto instancia = NovoUID(d);
    if (!instancia)
        return false;
    const auto l = [](const std::string &s) { return ParaLatin1(s); };
    return Poe(ds, DCM_SpecificCharacterSet, "ISO_IR 100") && Poe(ds, DCM_AccessionNumber, l(d.AccessionNumber))
           && Poe(ds, DCM_PatientName, l(d.PatientName)) && Poe(ds, DCM_PatientID, l(d.PatientID))
           && Poe(ds, DCM_PatientBirthDate, d.PatientBirthDate) && Poe(ds, DCM_PatientSex, d.PatientSex)
           && Poe(ds, DCM_PatientSize, d.PatientSize) && Poe(ds, DCM_PatientWeight, d.PatientWeight)
           && Poe(ds, DCM_StudyInstanceUID, d.StudyInstanceUID) && Poe(ds, DCM_Modality, l(d.Modality))
           && Poe(ds, DCM_StudyDate, d.StudyDate) && Poe(ds, DCM_StudyTime, d.StudyTime)
           && Poe(ds, DCM_SeriesDate, d.SeriesDate) && Poe(ds, DCM_SeriesTime, d.SeriesTime)
           && Poe(ds, DCM_ContentDate, d.SeriesDate) && Poe(ds, DCM_ContentTime, d.SeriesTime)
           && Poe(ds, DCM_ReferringPhysicianName, l(d.ReferringPhysicianName))
           && Poe(ds, DCM_StudyDescription, l(d.StudyDescription)) && Poe(ds, DCM_SeriesInstanceUID, serie)
           && Poe(ds, DCM_InstanceNumber, numero) && Poe(ds, DCM_SOPInstanceUID, *instancia);
}

bool ArgumentosValidos(const std::string &entrada, const DadosDoEstudo &d, const std::string &numero)
{
    if (entrada.empty() || !IsValidUID(d.StudyInstanceUID) || numero.empty() || numero.size() > 12)
        return false;
    return numero.find_first_not_of("0123456789") == std::string::npos;
}

// The series of the DICOM file, without loading its pixel data.
std::optional<std::string> SerieDoArquivo(const std::string &arquivo)
{
    DcmFileFormat f;
    if (f.loadFile(arquivo.c_str(), EXS_Unknown, EGL_noChange, 4096).bad())
        return std::nullopt;
    OFString serie;
    if (f.getDataset()->findAndGetOFString(DCM_SeriesInstanceUID, serie).bad() || !IsValidUID(serie.c_str()))
        return std::nullopt;
    return std::string(serie.c_str());
}

bool Grava(DcmDataset *ds, const std::string &destino, E_TransferSyntax sintaxe)
{
    DcmFileFormat f(ds, OFFalse); // takes the dataset over
    const OFCondition c = f.saveFile(destino.c_str(), sintaxe, EET_ExplicitLength, EGL_recalcGL, EPD_withoutPadding);
    if (c.bad())
        std::remove(destino.c_str());
    return c.good();
}

} // namespace

int naxDcmJpg2Dcm(const std::string &jpg, const DadosDoEstudo &dados, const std::string &numeroPagina,
                  int continuaSerie, const std::string &dcmAnterior)
{
    if (!ArgumentosValidos(jpg, dados, numeroPagina))
        return DicomArgumentoInvalido;
    std::optional<std::string> serie = continuaSerie != 0 ? SerieDoArquivo(dcmAnterior) : NovoUID(dados);
    if (!serie)
        return continuaSerie != 0 ? DicomEntradaIlegivel : DicomArgumentoInvalido;

    // The JPEG goes in as it is: its bytes become the one frame of the object.
    auto fonte = std::make_unique<I2DJpegSource>();
    fonte->setImageFile(jpg.c_str());
    auto saida = std::make_unique<I2DOutputPlugSC>();
    Image2Dcm conversor;
    conversor.setValidityChecking(OFTrue, OFTrue, OFTrue);
    DcmDataset *bruto = nullptr;
    E_TransferSyntax sintaxe = EXS_Unknown;
    OFCondition c = conversor.convertFirstFrame(fonte.get(), saida.get(), 1, bruto, sintaxe);
    std::unique_ptr<DcmDataset> ds(bruto);
    if (c.good() && ds)
        c = conversor.updateLossyCompressionInfo(fonte.get(), 1, ds.get());
    if (c.bad() || !ds)
        return DicomEntradaIlegivel;
    if (!PoeAtributos(*ds, dados, *serie, numeroPagina))
        return DicomEscritaFalhou;
    return Grava(ds.release(), ComExtensaoDcm(jpg), sintaxe) ? DicomOk : DicomEscritaFalhou;
}

int naxDcmPdf2Dcm(const std::string &pdf, const DadosDoEstudo &dados, const std::string &numeroInstancia, int, int,
                  const std::string &)
{
    if (!ArgumentosValidos(pdf, dados, numeroInstancia))
        return DicomArgumentoInvalido;
    struct stat st {};
    if (::stat(pdf.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 5 || st.st_size > 0xFFFFFFF0LL)
        return DicomEntradaIlegivel;
    {
        char cabecalho[5] = {};
        std::ifstream in(pdf, std::ios::binary);
        if (!in.read(cabecalho, 5) || std::string(cabecalho, 5) != "%PDF-")
            return DicomEntradaIlegivel;
    }
    const auto tamanho = static_cast<Uint32>(st.st_size);
    // The document is read from its file while the object is written, not held in memory; an
    // odd length is padded with a zero byte, in a copy (the value needs an even length).
    std::string fonte = pdf;
    std::string copia;
    if (tamanho % 2 != 0) {
        copia = ComExtensaoDcm(pdf) + ".par";
        std::ifstream in(pdf, std::ios::binary);
        std::ofstream out(copia, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.put('\0');
        out.close();
        if (!in || !out) {
            std::remove(copia.c_str());
            return DicomEscritaFalhou;
        }
        fonte = copia;
    }
    struct Limpa {
        std::string arquivo;
        ~Limpa()
        {
            if (!arquivo.empty())
                std::remove(arquivo.c_str());
        }
    } limpa{copia};

    const auto serie = NovoUID(dados);
    if (!serie)
        return DicomArgumentoInvalido;
    auto ds = std::make_unique<DcmDataset>();
    bool ok = Poe(*ds, DCM_SOPClassUID, UID_EncapsulatedPDFStorage) && PoeAtributos(*ds, dados, *serie, numeroInstancia)
              && Poe(*ds, DCM_MIMETypeOfEncapsulatedDocument, "application/pdf")
              && Poe(*ds, DCM_BurnedInAnnotation, "YES") && Poe(*ds, DCM_DocumentTitle, "")
              && Poe(*ds, DCM_ConversionType, "WSD") && Poe(*ds, DCM_StudyID, "") && Poe(*ds, DCM_SeriesNumber, "")
              && Poe(*ds, DCM_Manufacturer, "")
              && ds->putAndInsertUint32(DCM_EncapsulatedDocumentLength, tamanho).good();
    ok = ok && ds->insertEmptyElement(DCM_ConceptNameCodeSequence).good();
    if (!ok)
        return DicomEscritaFalhou;
    auto *documento = new DcmOtherByteOtherWord(DcmTag(DCM_EncapsulatedDocument, EVR_OB));
    if (ds->insert(documento, true).bad())
        return DicomEscritaFalhou;
    const Uint32 par = tamanho + (tamanho % 2);
    if (documento->createValueFromTempFile(new DcmInputFileStreamFactory(fonte.c_str(), 0), par, EBO_LittleEndian).bad())
        return DicomEscritaFalhou;
    return Grava(ds.release(), ComExtensaoDcm(pdf), EXS_LittleEndianExplicit) ? DicomOk : DicomEscritaFalhou;
}

namespace {

// DCMTK leaves Nagle's algorithm on unless TCP_NODELAY is set in the environment; with it on,
// every C-STORE waits for the peer's delayed acknowledgement (some 40 ms a file). Set while the
// program loads, before any thread runs, unless the environment already chooses.
const bool semNagle = [] {
    return ::setenv("TCP_NODELAY", "1", 0) == 0;
}();

// Counts the stores answered with success.
class Armazenador : public DcmStorageSCU {
public:
    int sucessos = 0;
    int enviados = 0;

protected:
    void notifySOPInstanceSent(const TransferEntry &e) override
    {
        ++enviados;
        if (e.RequestSent && e.ResponseStatusCode == STATUS_Success)
            ++sucessos;
    }
};

} // namespace

int naxDcmSendFile(const std::vector<std::string> &arquivos, int quantidade, const std::string &servidor, int porta,
                   const std::string &aeLocal, const std::string &aeChamado)
{
    if (quantidade < 1 || static_cast<std::size_t>(quantidade) > arquivos.size() || !detail::IsValidHost(servidor)
        || porta < 1 || porta > 65535 || !IsValidAETitle(aeLocal) || !IsValidAETitle(aeChamado))
        return DicomArgumentoInvalido;

    (void)semNagle;
    Armazenador scu;
    scu.setPeerHostName(servidor.c_str());
    scu.setPeerPort(static_cast<Uint16>(porta));
    scu.setAETitle(aeLocal.c_str());
    scu.setPeerAETitle(aeChamado.c_str());
    scu.setConnectionTimeout(ConnectTimeoutSeconds);
    scu.setACSETimeout(AssociationTimeoutSeconds);
    scu.setDIMSETimeout(ResponseTimeoutSeconds);
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setHaltOnUnsuccessfulStoreMode(OFTrue);
    // Each file goes as it is, in the transfer syntax it was written in.
    scu.setDecompressionMode(DcmStorageSCU::DM_never);
    for (int i = 0; i < quantidade; ++i)
        if (scu.addDicomFile(arquivos[static_cast<std::size_t>(i)].c_str(), ERM_fileOnly, OFFalse).bad())
            return DicomEntradaIlegivel;
    if (scu.addPresentationContexts().bad() || scu.initNetwork().bad())
        return DicomSemAssociacao;
    if (scu.negotiateAssociation().bad())
        return DicomSemAssociacao;
    const OFCondition c = scu.sendSOPInstances();
    if (c.bad() && !scu.isConnected())
        scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
    else if (scu.releaseAssociation().bad())
        scu.abortAssociation();
    return c.good() && scu.sucessos == quantidade ? DicomOk : DicomArmazenamentoFalhou;
}

} // namespace platform::dicom
