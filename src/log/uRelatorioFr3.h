#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kalvo {

// A report template (.fr3 XML) held in memory: the script of the report and its objects,
// found by their "Name" anywhere in the tree. Only what the shell checks and repairs;
// drawing the report is not done here.
class TRelatorioFr3 {
public:
    TRelatorioFr3();
    ~TRelatorioFr3();
    TRelatorioFr3(const TRelatorioFr3&) = delete;
    TRelatorioFr3& operator=(const TRelatorioFr3&) = delete;

    // False when the file is missing, unreadable, not well-formed XML or its root is not
    // "TfrxReport"; the template is then empty. Never throws.
    bool CarregarDoArquivo(const QString& caminho);
    bool CarregarDoTexto(const QByteArray& xml);
    // Writes the template as UTF-8 XML, replacing the file only when the whole text was written.
    bool SalvarNoArquivo(const QString& caminho) const;
    bool Carregado() const;
    void Limpar();

    // The root's "ScriptText".
    QString TextoDoScript() const;
    void DefinirTextoDoScript(const QString& texto);

    // Objects by "Name", compared without case like the designer's component names.
    bool TemObjeto(const QString& nome) const;
    // The element name of the object ("TfrxMemoView", ...), empty when there is none.
    QString ClasseDoObjeto(const QString& nome) const;
    // "Text" of a memo; empty when the object is missing or not a memo.
    QString TextoDoMemo(const QString& nome) const;
    // False when the object is missing or not a memo.
    bool DefinirTextoDoMemo(const QString& nome, const QString& texto);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
