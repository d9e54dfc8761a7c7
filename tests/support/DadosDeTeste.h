#pragma once

#include "BancoDeTeste.h"
#include "CifradorConexao.h"
#include "base/Programa.h"
#include "data/module/uGanchosDados.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kalvo::teste {

inline const QString kChaveEmbaralhador = QStringLiteral("Q7W3E9R1T5Y2U8I4O6P0ASDFGHJKLZXCVBNM1234567890AB");

struct Dialogo {
    QString tipo; // "erro", "aviso", "pergunta"
    QString titulo;
    QString texto;
};

// What the module showed, in order; questions get the answer set beforehand.
struct Dialogos {
    std::vector<Dialogo> vistos;
    bool resposta = false;

    // The callbacks keep a pointer to this object, so it must stay in place for as long as they
    // can be called. The answer is read when a question comes, so a test may change resposta
    // between questions.
    TDialogosDados ganchos()
    {
        TDialogosDados d;
        d.MostrarErro = [this](const QString& t, const QString& x) { vistos.push_back({QStringLiteral("erro"), t, x}); };
        d.MostrarAviso = [this](const QString& t, const QString& x) { vistos.push_back({QStringLiteral("aviso"), t, x}); };
        d.Confirmar = [this](const QString& t, const QString& x, const QString& sim, const QString&) {
            // The label of the yes button is kept with the text: "Sair?" with "Sim" is recorded as
            // "Sair? [Sim]".
            vistos.push_back({QStringLiteral("pergunta"), t, x + QStringLiteral(" [") + sim + u']'});
            return resposta;
        };
        return d;
    }
    std::vector<Dialogo> comTitulo(const QString& titulo) const
    {
        std::vector<Dialogo> r;
        for (const auto& d : vistos)
            if (d.titulo == titulo)
                r.push_back(d);
        return r;
    }
};

struct SentinelaFalsa : ISentinelaDados {
    bool semResposta = false;
    int iniciada = 0;
    QString computador;
    bool SemResposta() const override { return semResposta; }
    void Iniciar(const QStringList&, const QString& c, const QString&, const QString&, const QString&) override
    {
        ++iniciada;
        computador = c;
    }
};

struct ModoLocalFalso : IModoLocalDados {
    bool naCopia = false;
    QChar papel = QLatin1Char('N');
    bool podeVender = true;
    bool NaCopia() const override { return naCopia; }
    QChar PapelDaCopia() const override { return papel; }
    // Follows papel alone, whatever naCopia says: the initial 'N' gives false, 'C' gives true.
    bool CopiaDeCaixaDisponivel() const override { return papel == u'C'; }
    QString outraSenha;
    int armada = 0;
    QString OutraSenhaDaCopia() override { return outraSenha; }
    bool Armar(QString&) override
    {
        ++armada;
        return true;
    }
    bool PodeVenderNaCopia(QString& motivo) override
    {
        // Filled in even when the sale is allowed, so only the returned value tells a refusal.
        motivo = QStringLiteral("recusado no teste");
        return podeVender;
    }
};

// A program folder of the test's own with the installation keys; the log goes there too.
class PastaDoSistema {
public:
    PastaDoSistema()
    {
        // The closing slash matters because arquivo() simply joins the two texts.
        caminho_ = dir_.path() + u'/';
        DefinirPastaDoPrograma(caminho_);
        chaveConexao_ = NovaChaveDaConexao();
        GravarConfigInstalacao(caminho_, chaveConexao_, kChaveEmbaralhador);
    }
    // Runs before dir_ deletes the folder, so the program folder is cleared while the path still
    // exists.
    ~PastaDoSistema() { DefinirPastaDoPrograma(QString()); }
    const QString& caminho() const { return caminho_; }
    const QByteArray& chaveConexao() const { return chaveConexao_; }
    QString arquivo(const QString& nome) const { return caminho_ + nome; }

    void gravarBancoIni(const QString& texto) const
    {
        QFile f(arquivo(QStringLiteral("Banco.ini")));
        // A failed assertion returns from this method only; the caller goes on, with the failure
        // recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }

private:
    QTemporaryDir dir_;
    QString caminho_;
    QByteArray chaveConexao_;
};

// Lines of today's log of an area that carry that text.
inline int LinhasDoLog(const QString& area, const QString& texto)
{
    QFile f(ArquivoDoLog(area));
    // A log that can't be opened counts as zero lines, the same as one without the text.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    while (!f.atEnd())
        if (QString::fromUtf8(f.readLine()).contains(texto))
            ++n;
    return n;
}

// The store's people for login cases: a company, a user with a plain password (the module
// scrambles it when it connects) and a screen permission.
inline void InserirEmpresa(db::Conexao& c, int codigo, const QString& fantasia)
{
    // Both uses of %2 take the name: "LOJA" gives "LOJA LTDA" as RAZAO. It goes between quotes as
    // it is, so it must hold no apostrophe.
    Executar(c, QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (%1, '%2', '%2 LTDA')").arg(codigo).arg(fantasia));
}
inline void InserirUsuario(db::Conexao& c, int codigo, const QString& login, const QString& senha, const char* ativo = "S",
                           const char* caso = "N", const char* supervisor = "N")
{
    Executar(c, QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SENHA, ECAIXA, SENHA_CASO, SUPERVISOR, ATIVO) "
                               "values (%1, '%2', '%3', 'N', '%4', '%5', '%6')")
                    .arg(codigo)
                    .arg(login, senha, QLatin1String(caso), QLatin1String(supervisor), QLatin1String(ativo)));
}
inline void InserirPermissao(db::Conexao& c, int usuario, int tela, const char* visualizar = "S")
{
    Executar(c, QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR) values (%1, %2, '%3')")
                    .arg(usuario)
                    .arg(tela)
                    .arg(QLatin1String(visualizar)));
}

} // namespace kalvo::teste
