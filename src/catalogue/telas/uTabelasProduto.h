#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// The four lookup tables of the product registry (groups, brands, active ingredients, units):
// what differs between them as one table of data, and the rules their window runs, free of
// widgets and of the database.
namespace kalvo {

enum class TTabelaProduto { Grupo, Marca, Principio, Unidade };

struct TMembroTabela {
    TTabelaProduto tabela;
    const char* classe;          // the window's name, recorded with the rights
    const char* titulo;
    const char* subtitulo;
    const char* tabelaSql;       // a fixed table name, never input
    const char* conjunto;        // the shared dataset of the data module
    const char* menu;            // nullptr: no rights are checked
    const char* relatorio;       // the template the print loads
    const char* dadosRelatorio;  // the dataset's name in that layout
    const char* tituloCodigo;    // "Código" or "Sigla"
    bool numerado;               // code from the numbering; otherwise typed (units)
    bool codigoPorInicio;        // code search: begins with, instead of equal number
    bool descricaoSoInicio;      // description search ignores the company's "by part" setting
    bool temAtivo;
    bool temEmpresa;
    bool botaoSair;              // "ESC · Sair" on the list
    bool perguntaAoCancelar;     // ESC on "Cadastro" asks first
    bool listaSemClique;         // the first list without a title click
    bool filtroDeDigitos;        // only digits typed while searching by code
    bool focoNoAtivo;            // the edit focuses "Ativo" before the name
    bool nota;                   // the hint above the grid
    QColor selecaoFundo;
    QColor selecaoTexto;
    bool selecaoNegrito;
};

const TMembroTabela& MembroDaTabela(TTabelaProduto t);

// Sort directions as the window keeps them: "asc" until a title is first clicked.
inline const QString kOrdemInicial = QStringLiteral("asc");
inline const QString kAsc = QStringLiteral(" ASC");
inline const QString kDesc = QStringLiteral(" DESC");

struct TOrdemTabela {
    int idx = 0;              // 0 the code, 1 the description
    QString vOrdem = kOrdemInicial;
};
// A title click: DESC only when the column is already the search column and the list is ASC.
TOrdemTabela ClicarTitulo(const TOrdemTabela& atual, int coluna);

struct TPesquisaTabela {
    QString sql;
    std::vector<std::pair<QString, QVariant>> parametros;
};
// The list's statement: the filter of the trimmed text (as parameters) and the order.
TPesquisaTabela MontarPesquisa(const TMembroTabela& m, const TOrdemTabela& o, const QString& texto, bool porParte);

// Whether a typed character reaches the search text.
bool TeclaAceitaNaBusca(const TMembroTabela& m, int idx, QChar c);

// The first failed check of a save: title, text and the field to focus ("sigla", "nome");
// an empty text when the row may be posted.
struct TFalhaCadastro {
    QString titulo;
    QString texto;
    QString campo;
    bool ok() const { return texto.isEmpty(); }
};
TFalhaCadastro ConferirCadastro(const TMembroTabela& m, const QString& sigla, const QString& nome);

// Row colours of the list: record numbers count from 1.
QColor FundoDaLinha(int recno);

} // namespace kalvo
