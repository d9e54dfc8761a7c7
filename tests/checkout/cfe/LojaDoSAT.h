#pragma once

// The NFC-e store turned into a SAT store: the company issues CF-e ("S", layout 0.08), this
// computer's terminal works on the fake SAT library and prints the program's ESC/POS extract
// on a FILE port; the fake answers from a script and keeps a journal of every call.

#include "CFeTeste.h"
#include "LojaDaNFCe.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "sat/comp/KvSAT.h"
#include "sat/modulo/uDMSat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kalvo::teste {

// The program's extract, or a printer that fails while printing once it was opened.
class ExtratoDoCaixa : public TKvSATExtratoESCPOS {
public:
    explicit ExtratoDoCaixa(const bool& falhar) : falhar_(falhar) {}
    using TKvSATExtratoESCPOS::ImprimirExtrato;
    void ImprimirExtrato(cfe::TCFe* ACFe) override
    {
        if (falhar_)
            throw Exception(QStringLiteral("Impressora sem papel"));
        TKvSATExtratoESCPOS::ImprimirExtrato(ACFe);
    }

private:
    const bool& falhar_;
};

class LojaDoSAT : public LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        LigacoesSat().CriarExtratoESCPOS = [this](TKvPosPrinter& p) -> std::unique_ptr<TKvSATExtratoClass> {
            auto e = std::make_unique<ExtratoDoCaixa>(impressoraFalha);
            e->SetPosPrinter(&p);
            return e;
        };
        ASSERT_TRUE(saidas.isValid());
        impresso = saidas.path() + QStringLiteral("/extrato.prn");
        diario = saidas.path() + QStringLiteral("/diario.txt");
        roteiro = saidas.path() + QStringLiteral("/roteiro.txt");
        qputenv("KALVO_SAT_DIARIO", QFile::encodeName(diario));
        qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(roteiro));
        exec(T("update CONFIG set CNPJ = '44.555.666/0001-81', EMPRESA = 'Kalvo Sistemas'"));
        exec(T("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'S', CFE_VERSAO = '0,08', "
               "CODIGO_ATIVACAO = 'Ativa#8812', CODIGO_VINCULACAO = 'ASSINATURA-AC-77'"));
        Porta(QStringLiteral("FILE:") + impresso);
        CriarDMSat();
        Roteiro(Status8000() + "EnviarDadosVenda=" + Venda6000() + "\n");
    }
    void TearDown() override
    {
        LiberarDMSat();
        LigacoesSat() = {};
        qunsetenv("KALVO_SAT_DIARIO");
        qunsetenv("KALVO_SAT_ROTEIRO");
        LojaDaNFCe::TearDown();
    }

    // The terminal on the fake library, printing to the given port.
    void Porta(const QString& porta)
    {
        exec(T("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'satDinamico_cdecl', CAMINHO_SAT_DLL = '%1', "
               "MODELO = 'ELGIN', TIPOIMPRESSORA = '2', PORTA = '%2'")
                 .arg(qEnvironmentVariable("KALVO_SAT_FALSO"), porta));
        Reler();
    }
    void Reler()
    {
        auto& t = Dados->qryTerminal();
        t.fechar();
        t.param(QStringLiteral("nome"), TDados::Getcomputer());
        t.abrir();
        Dados->qryEmpresa().fechar();
        Dados->qryEmpresa().abrir();
        Dados->qryParametro().fechar();
        Dados->qryParametro().abrir();
    }
    TKvSAT& Sat() { return DMSat->KvSAT1(); }

    void Roteiro(const QByteArray& texto)
    {
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    void ApagarDiario() { QFile::remove(diario); }
    static QByteArray Ler(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray Diario() const { return Ler(diario); }
    // Calls of a function in the journal.
    int Chamadas(const char* funcao) const
    {
        int n = 0;
        for (const QByteArray& l : Diario().split('\n'))
            n += l.startsWith(QByteArray(funcao) + '|');
        return n;
    }
    // The sale data of the last sale-data command the fake received.
    QByteArray DadosEnviados() const
    {
        const QByteArray d = Diario();
        const qsizetype i = d.lastIndexOf("EnviarDadosVenda|");
        if (i < 0)
            return {};
        const qsizetype a = d.indexOf("<?xml", i);
        const qsizetype b = d.indexOf("</CFe>", a);
        return a < 0 || b < 0 ? QByteArray() : d.mid(a, b + 6 - a);
    }

    static QByteArray Status8000() { return "ConsultarSAT={sessao}|08000|SAT em operação||\n"; }
    static QByteArray Venda6000()
    {
        return "{sessao}|06000|0000|Emitido com sucesso + conteúdo notas.|||"
               + cfe::teste::LerAmostra("cfe_autorizado_008.xml").toBase64() + "|20260315143207|"
               + cfe::teste::ChaveAutorizado.toLatin1() + "|141.49||assinatura";
    }

    bool impressoraFalha = false;
    QTemporaryDir saidas{QDir::tempPath() + QStringLiteral("/kv-sat-XXXXXX")};
    QString impresso, diario, roteiro;
};

} // namespace kalvo::teste
