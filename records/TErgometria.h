#pragma once
// TErgometria: the exercise-test record on TExame. It starts (Novo, NovoDoWorklist), opens
// (Abre), posts or cancels (Grava, Cancela), saves (AplicaAlteracoes, SalvaExame), discards
// (CancelaAlteracoes) and deletes (Exclui) a whole exam across the exam datasets, all of whose
// changes stay cached until they are applied together in one transaction. Its parts
// TAnamneseErgometria and TPrevistosErgometria read and write the current Ergometrias row.
//
// Window thread only. The record owns its two parts; the data module, the settings it reads and
// the rhythm store it is given must outlive it. While it lives it is the display scale's exam
// provider, unless another record already is.

#include "records/TExame.h"
#include "records/TPaciente.h"

#include <QDate>
#include <memory>

class IConfiguracaoDoExame;
class TRitmoOnLine;

class TAnamneseErgometria {
public:
    TAnamneseErgometria(TpDataModuleKinvexFirebird &modulo, TPaciente &paciente)
        : modulo_(modulo), paciente_(paciente)
    {
    }
    int GetIdade() const;
    void SetIdade(int idade);
    double GetPeso() const; // kg
    void SetPeso(float peso);
    double GetEstatura() const; // cm
    void SetEstatura(float estatura);

    // IMC = Peso / (Estatura / 100)^2, 0 when either is 0; no field is written.
    void CalculaIMC();
    // The predicted maximal voluntary ventilation into Ergometrias.VVM (row in edit), by the
    // patient's sex ("Masculino" exactly, else the second formula); nothing when Idade or
    // Estatura is 0.
    void CalculaVVM();

    float IMC = 0;

private:
    TpDataModuleKinvexFirebird &modulo_;
    TPaciente &paciente_;
};

class TPrevistosErgometria {
public:
    explicit TPrevistosErgometria(TpDataModuleKinvexFirebird &modulo) : modulo_(modulo) {}
    int GetFCMaxPrev() const;
    void SetFCMaxPrev(int fc);

private:
    TpDataModuleKinvexFirebird &modulo_;
};

class TErgometria : public TExame {
public:
    // configuracoes: what the settings give a new exam (channel names, default counts per mV);
    // null: no channel names and 200 counts per mV. ritmo: the running exam's rhythm store,
    // restarted in place for each exam started or opened (null: pRitmoOnLine at that moment).
    explicit TErgometria(TpDataModuleKinvexFirebird &modulo, const IConfiguracaoDoExame *configuracoes = nullptr,
                         TRitmoOnLine *ritmo = nullptr);
    ~TErgometria();
    TErgometria(const TErgometria &) = delete;
    TErgometria &operator=(const TErgometria &) = delete;

    int GetNumeroDerivacoes() const;

    // A new exam for the current patient: the next exam number, today and now, rows in
    // Exames, Ergometrias and Escores (posted, cached); the rhythm store restarts for it.
    void Novo();
    // The same for a worklist order. The weight (kg) and size (m) texts are converted first:
    // a text that is not a number raises platform::EConvertError and nothing is started.
    void NovoDoWorklist(const QByteArray &accessionNumber, const QByteArray &studyInstanceUID, int exameDicom,
                        int statusExame, const QByteArray &patientName, const QByteArray &patientWeight,
                        const QByteArray &patientSize, const QByteArray &solicitante,
                        const QByteArray &procedimento);
    // The current exam becomes the open one (Novo false; a 0 Amplitude1mV takes the settings'
    // default); the rhythm store restarts for it.
    void Abre();
    // Post or cancel pending edits of Ergometrias, Escores and Exames.
    void Grava();
    void Cancela();
    // Deletes the current exam: the exams dataset's delete rule asks (when confirmation is on)
    // and removes every row of the exam, training zones before their Ergometrias row; then the
    // whole deletion is applied. Declining raises the silent abort and applies nothing. When
    // the database refuses the deletion, the error goes to the caller and the exam's rows are
    // back in the datasets as they were, cached changes included: nothing of the deletion is
    // left for a later save.
    void Exclui();
    // Applies the cached changes of the exam datasets in one transaction, in the order Exames,
    // Ergometrias, Escores, Registros, RegistrosPressao, RegRitmo, Ritmo, Ventilometria,
    // ZonasErgometria. On failure everything is rolled back, every change stays cached (the
    // save can be retried) and the error goes to the caller.
    void AplicaAlteracoes();
    // Drops the cached changes (and pending edits) of every exam dataset.
    void CancelaAlteracoes();
    // Saves the exam with its recorded rhythm: when salvaRitmo, the rhythm store's blocks
    // become RITMO rows (a lost block is reported first); then AplicaAlteracoes; only after
    // that succeeded is the rhythm store restarted for the exam. A failed apply leaves the
    // rhythm file, the store and every cached change as they were, and raises.
    void SalvaExame(bool salvaRitmo);

    // Decimal text (comma or point, whatever the regional settings) to a number; empty: 0.
    // Raises platform::EConvertError for other texts.
    static double ConverteTextoEmFloat(const QByteArray &texto);
    // Completed years from birth to the exam date; never negative.
    static int IdadeEmAnos(const QDate &nascimento, const QDate &data);

    std::unique_ptr<TAnamneseErgometria> Anamnese;
    std::unique_ptr<TPrevistosErgometria> Previstos;

private:
    class ProvedorExame;
    void NovoErgometria(double peso, double estatura, bool comMedidas, int linha);
    void ReiniciaRitmo();
    TRitmoOnLine *Ritmo() const;
    int Amplitude1mVPadrao() const;

    const IConfiguracaoDoExame *configuracoes_;
    TRitmoOnLine *ritmo_;
    TPaciente paciente_;
    std::unique_ptr<ProvedorExame> provedor_;
};

// The program's exam record, made and freed by the exam monitor window. Window thread.
extern TErgometria *pErgometria;

// Window thread, once at start-up, after the data module is made (the module must outlive the
// registration). Gives the data module's rules their exam delete (Servicos.ExcluiExame): each
// call deletes the current exam with a temporary TErgometria, as Exclui does.
void RegistraExclusaoDeExames(TpDataModuleKinvexFirebird &modulo);
