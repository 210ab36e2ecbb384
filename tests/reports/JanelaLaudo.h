#pragma once
// The report text window's tests share this: the open exam of the embedded database (with the
// settings window), the window shown and activated as the main window does it, a fake main window
// receiving the posted messages, and the report phrase library written and read back with SQL.

#include "tests/fixtures/ExamFixture.h"

#include "components/TDBRichEditRyq.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/WindowMessage.h"
#include "records/TErgometria.h"
#include "reports/TpFrmLaudo.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/PrintQString.h"

#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace laudoteste {

using platform::db::Row;
using platform::db::TClientDataSet;
namespace ui = platform::ui;

using Linhas = std::vector<std::pair<QString, QString>>; // (Grupo, Mnemonico) in index order

// The main window as the report window sees it: a receiver of posted messages.
class JanelaPrincipalFalsa : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == ui::WindowMessageEvent::Type()) {
            mensagens.push_back(static_cast<ui::WindowMessageEvent *>(e)->Message());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<unsigned> mensagens;
};

const char *const RtfSimples = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 texto}";

class JanelaLaudo : public examteste::ExamFixture {
protected:
    void SetUp() override
    {
        ExamFixture::SetUp();
        if (HasFatalFailure())
            return;
        config = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = config.get();
        erros = std::make_unique<FechaJanelasDeErro>();
        TpFrmLaudo::ArvorePendente = true;
        QFile::remove(TpFrmLaudo::ArquivoBarras());
        revisoes = 0;
        TpFrmLaudo::RevisaoCalculos = [this](QWidget *) { ++revisoes; };
    }
    void TearDown() override
    {
        janela.reset();
        TpFrmLaudo::RevisaoCalculos = nullptr;
        if (erros)
            erros->FalhaPorCadaRelatorio();
        erros.reset();
        pFrmDialogoConfigGerais = nullptr;
        config.reset();
        ExamFixture::TearDown();
    }

public:
    TClientDataSet &Frases() { return M().pClientDataSetFrases; }

    // Rows of the report library written on a second attachment, then seen by the dataset.
    void Biblioteca(const std::vector<std::pair<const char *, const char *>> &linhas)
    {
        for (const auto &[grupo, mnemonico] : linhas) {
            const std::string sql = std::string("INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO, TEXTO) VALUES ('Laudo', '")
                                    + grupo + "', " + (*mnemonico ? "'" + std::string(mnemonico) + "'" : "NULL") + ", "
                                    + (*mnemonico ? "'" + std::string(RtfSimples) + "'" : "NULL") + ")";
            Executa(base, {sql.c_str()});
        }
        Frases().Refresh();
    }
    Linhas NaBase()
    {
        Linhas l;
        for (const Row &r : Consulta(base, "SELECT GRUPO, COALESCE(MNEMONICO, '') FROM FRASES WHERE SUPERGRUPO = 'Laudo' "
                                           "ORDER BY 1, 2"))
            l.emplace_back(std::get<QString>(r[0]), std::get<QString>(r[1]));
        return l;
    }
    // The window shown and activated as the main window does it.
    TpFrmLaudo &Abre()
    {
        janela = std::make_unique<TpFrmLaudo>(nullptr);
        janela->JanelaPrincipal = &principal;
        janela->Exame = ergometria.get();
        janela->FormShow();
        janela->FormActivate();
        return *janela;
    }
    QTreeWidgetItem *No(const QString &grupo, const QString &frase = QString())
    {
        QTreeWidget *t = janela->pArvoreFrases;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem *g = t->topLevelItem(i);
            if (g->text(0) != grupo)
                continue;
            if (frase.isNull())
                return g;
            for (int j = 0; j < g->childCount(); ++j)
                if (g->child(j)->text(0) == frase)
                    return g->child(j);
        }
        return nullptr;
    }
    QTreeWidgetItem *Seleciona(const QString &grupo, const QString &frase = QString())
    {
        QTreeWidgetItem *no = No(grupo, frase);
        EXPECT_NE(no, nullptr) << (grupo + "/" + frase).toStdString();
        janela->pArvoreFrases->setCurrentItem(no);
        return no;
    }
    QStringList Arvore()
    {
        QStringList s;
        QTreeWidget *t = janela->pArvoreFrases;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            s << t->topLevelItem(i)->text(0);
            for (int j = 0; j < t->topLevelItem(i)->childCount(); ++j)
                s << QStringLiteral("  ") + t->topLevelItem(i)->child(j)->text(0);
        }
        return s;
    }
    // Every node as "group/phrase" (a group alone as "group/"), sorted.
    QStringList Nos()
    {
        QStringList s;
        QTreeWidget *t = janela->pArvoreFrases;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            s << t->topLevelItem(i)->text(0) + u'/';
            for (int j = 0; j < t->topLevelItem(i)->childCount(); ++j)
                s << t->topLevelItem(i)->text(0) + u'/' + t->topLevelItem(i)->child(j)->text(0);
        }
        s.sort();
        return s;
    }
    QString TextoDoLaudo() { return janela->pDBRichEditLaudo->document()->toPlainText(); }

    std::unique_ptr<TpFrmDialogoConfigGerais> config;
    std::unique_ptr<FechaJanelasDeErro> erros;
    std::unique_ptr<TpFrmLaudo> janela;
    int revisoes = 0; // calculation reviews the window asked for
    JanelaPrincipalFalsa principal;
};

} // namespace laudoteste
