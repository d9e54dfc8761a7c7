#!/usr/bin/env bash
# Fails when a std::function variable lives at namespace scope under the given folder (src by
# default). Optional modules are reached through a TLigacoesX struct returned by LigacoesX(), and
# test stand-ins through the unit's TAmbienteX; a bare global hook is a second way to bind.
# Namespaces are not indented here, so a declaration at column 0 is at namespace scope;
# function-local statics (the accessors themselves) are indented and pass.
set -euo pipefail

pasta=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}
[ -d "$pasta" ] || { echo "conferir-ligacoes: pasta não encontrada: $pasta" >&2; exit 2; }

mapfile -t arquivos < <(find "$pasta" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sort)
[ ${#arquivos[@]} -gt 0 ] || exit 0

perl -e '
    my (%apelidos, @linhas);
    for my $arq (@ARGV) {
        open(my $f, "<", $arq) or die "$arq: $!\n";
        while (my $l = <$f>) {
            push @linhas, [$arq, $., $l];
            $apelidos{$1} = 1 if $l =~ /\busing\s+(\w+)\s*=\s*std::function\b/;
            $apelidos{$1} = 1 if $l =~ /^\s*typedef\s+std::function\b.*?(\w+)\s*;/;
        }
        close $f;
    }
    my $nomes = join "|", map { quotemeta } ("std::function", sort keys %apelidos);
    my $falhas = 0;
    for my $x (@linhas) {
        my ($arq, $n, $l) = @$x;
        next if $l =~ m{^\s} || $l =~ /^(?:typedef|using)\b/ || $l =~ m{^(?://|\*|/\*|\#)} || $l !~ /(?:$nomes)(?!\w)/;
        # specifiers, a type (names and template arguments), then the variable and its end
        next unless $l =~ /^(?:(?:static|extern|inline|thread_local|constinit|const|volatile)\s+)*
                           ((?:[\w:]++\s*+(?<arg><(?:[^<>]++|(?&arg))*+>)?\s*+)+?)
                           \s*[&*]?\s*[\w:]+\s*(?:;|=|\{|\[)/x;
        my $t = $1;
        next unless $t =~ /(?:^|[^\w:])(?:$nomes)(?!\w)/;
        print STDERR "$arq:$n: std::function no escopo do namespace: $l";
        $falhas++;
    }
    exit($falhas ? 1 : 0);
' "${arquivos[@]}"
