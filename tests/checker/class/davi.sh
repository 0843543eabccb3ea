# Wrong only above the 32-bit range: the shell adds in 64 bits. It also says something
# on standard error that a report must carry as text: markup, a control, a byte that is
# no UTF-8 and a letter that is.
printf 'Digite um numero: '
read -r first
printf '\nDigite outro numero: '
read -r second
printf '\n \n \n %s+%s=%s' "$first" "$second" "$((first + second))"
printf 'aviso: <b> & "x" \001 \377 n\303\272mero\n' >&2
